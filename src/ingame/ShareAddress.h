#pragma once
// The addresses of the share and follow pages that the result card opens. The texts of the tweets
// ("record_twitter_text1" to "record_twitter_text5") are shipped already percent-encoded and go in as
// they are; every value the game inserts (level name, friend's name, time, the pages put into a query)
// is percent-encoded, so a name with "&", "#", spaces or any UTF-8 letter cannot change the address.

#include <string>

#include "ingame/IngameServices.h"

// Where the pages are: settings of the build.
struct SharePages {
    std::string tweetUrl;           // the tweet-intent page
    std::string twitterHandle;      // the maker's handle, without "@"
    std::string twitterProfileUrl;  // the maker's profile on the mobile site
    std::string facebookShareUrl;   // the share dialog (path "/dialog/share")
    std::string facebookAppId;      // the game's application id
    std::string facebookPageUrl;    // the maker's page
    std::string googleShareUrl;     // the share page (path "/share")
    std::string googlePageUrl;      // the maker's page ("about" view)
    std::string storePageUrl;       // the game's store page
};

// The pages as this build was configured (BuildSettings).
SharePages sharePagesOfBuild();

// The page `request` asks for; `language` is the device's two-letter code (Google's share page).
std::string shareAddress(const ShareRequest& request, const SharePages& pages, const std::string& language);
