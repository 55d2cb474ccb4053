/*
 * Builds the web address for one share or follow request by joining page settings, shipped tweet
 * texts and encoded values from the request. Tweets begin with tweetStart, continue with numbered
 * texts around the inserted values and end with the hashtags; follow requests return a page
 * setting unchanged.
 */
#include "ingame/ShareAddress.h"

#include "app/BuildSettings.h"
#include "app/LanguageManager.h"
#include "app/Utilities.h"

namespace {

// The n-th tweet text of the language file, inserted as shipped.
std::string tweetText(int n) {
    // For example, n = 4 looks up "record_twitter_text4". Encoding the result again would turn its
    // percent signs into visible text.
    return LanguageManager::getInstance()->getStringForKey("record_twitter_text" + std::to_string(n));
}

// This opens the query with "?", so each part appended later has to begin with "&".
std::string tweetStart(const SharePages& pages) { return pages.tweetUrl + "?via=" + uriEncode(pages.twitterHandle); }

constexpr const char* HASHTAGS = "&hashtags=inkstride,record";

}  // namespace

SharePages sharePagesOfBuild() {
    SharePages pages;
    pages.tweetUrl = BuildSettings::tweetUrl();
    pages.twitterHandle = BuildSettings::twitterHandle();
    pages.twitterProfileUrl = BuildSettings::twitterProfileUrl();
    pages.facebookShareUrl = BuildSettings::facebookShareUrl();
    pages.facebookAppId = BuildSettings::facebookAppId();
    pages.facebookPageUrl = BuildSettings::facebookPageUrl();
    pages.googleShareUrl = BuildSettings::googleShareUrl();
    pages.googlePageUrl = BuildSettings::googlePageUrl();
    pages.storePageUrl = BuildSettings::storePageUrl();
    return pages;
}

std::string shareAddress(const ShareRequest& request, const SharePages& pages, const std::string& language) {
    using Kind = ShareRequest::Kind;
    switch (request.kind) {
        case Kind::TWEET_NEW_RECORD:
            return tweetStart(pages) + "&text=" + tweetText(4) + uriEncode(request.levelName) + tweetText(3) +
                   uriEncode(request.timeText) + HASHTAGS;
        // The sentence runs text 1, friend, text 2, level, text 3, time, text 5. An owner "Ann"
        // adds no related parameter, while "@ann" adds one before the text.
        case Kind::TWEET_RECORD_BROKEN: {
            // A friend known by a Twitter handle is offered to the player to follow.
            const std::string related =
                request.ghostOwner.starts_with('@') ? "&related=" + uriEncode(request.ghostOwner) : "";
            return tweetStart(pages) + related + "&text=" + tweetText(1) + uriEncode(request.ghostOwner) +
                   tweetText(2) + uriEncode(request.levelName) + tweetText(3) + uriEncode(request.timeText) +
                   tweetText(5) + HASHTAGS;
        }
        // The maker's page serves twice: as the link being shared and as the page to return to
        // afterwards.
        case Kind::SHARE_FACEBOOK:
            return pages.facebookShareUrl + "?app_id=" + uriEncode(pages.facebookAppId) +
                   "&display=touch&href=" + uriEncode(pages.facebookPageUrl) +
                   "&redirect_uri=" + uriEncode(pages.facebookPageUrl);
        case Kind::SHARE_GOOGLE:
            return pages.googleShareUrl + "?url=" + uriEncode(pages.storePageUrl) + "&hl=" + uriEncode(language);
        case Kind::FOLLOW_FACEBOOK:
            return pages.facebookPageUrl;
        case Kind::FOLLOW_GOOGLE:
            return pages.googlePageUrl;
        case Kind::FOLLOW_TWITTER:
            return pages.twitterProfileUrl;
    }
    // Reached for a kind that has no case above, so the function still returns a page.
    return pages.facebookPageUrl;
}
