// The readers of outside input and the small helpers under them: forms, JSON, addresses, states.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "app/Base64.h"
#include "engine/render/Image.h"
#include "server/Avatar.h"
#include "server/Crypto.h"
#include "server/Form.h"
#include "server/Json.h"
#include "server/OAuth1.h"
#include "server/PngSize.h"
#include "server/RateLimiter.h"
#include "server/RecordApi.h"
#include "server/SignInState.h"
#include "server/Url.h"

using namespace server;

namespace {

// The name becomes the last part of the test's name, so it must be unique and made of letters,
// digits or underscores. The fields are compared in the order in which they appear in the text.
struct FormCase {
    const char* name;
    const char* text;
    std::vector<std::pair<std::string, std::string>> fields;  // empty with `refused`
    bool refused = false;
};

class FormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormTest, SplitsFirstThenDecodesEachValueOnce) {
    const FormCase& c = GetParam();
    std::string why;
    const auto form = Form::parse(c.text, &why);
    // A mismatch stops the test and prints the parser's reason; from here on, form is empty
    // exactly when the case expects a refusal.
    ASSERT_EQ(form.has_value(), !c.refused) << why;
    if (!form) return;
    std::vector<std::pair<std::string, std::string>> fields;
    // Copied into pairs so that the whole list can be compared at once, order included.
    for (const auto& field : form->fields()) fields.emplace_back(field.name, field.value);
    EXPECT_EQ(fields, c.fields);
}

// The cases fix the order of work. Splitting comes first, so a%26b%3Dc stays one value, a&b=c.
// Decoding happens once, so %2541 gives %41 and not A. Duplicates are looked for after decoding,
// so a and %61 clash. A plus sign is kept, unlike in common form decoding, because times and
// Base64 may contain one.
INSTANTIATE_TEST_SUITE_P(
    Forms, FormTest,
    ::testing::Values(
        FormCase{"Plain", "a=1&b=two", {{"a", "1"}, {"b", "two"}}},
        FormCase{"LeadingAmpersandAndEmptyPairs", "&g_token=&&fb_token=x", {{"g_token", ""}, {"fb_token", "x"}}},
        FormCase{"EncodedAmpersandAndEqualsSurvive", "t=a%26b%3Dc", {{"t", "a&b=c"}}},
        FormCase{"DecodedOnceOnly", "t=%2541", {{"t", "%41"}}},
        FormCase{"PlusStaysPlus", "t=1e%2B06+x", {{"t", "1e+06+x"}}},
        FormCase{"BadEscapesStay", "t=%zz%4", {{"t", "%zz%4"}}}, FormCase{"NameWithoutValue", "flag", {{"flag", ""}}},
        FormCase{"EncodedName", "g%5Ftoken=1", {{"g_token", "1"}}}, FormCase{"DuplicateRefused", "a=1&a=2", {}, true},
        FormCase{"DuplicateAfterDecodingRefused", "a=1&%61=2", {}, true}, FormCase{"EmptyNameRefused", "=1", {}, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Form, BoundsTheNumberOfFieldsAndNamesAndNeverQuotesStrangeNames) {
    std::string many;
    // The loop runs to MAX_FIELDS inclusive and so writes one field too many. The names f0, f1 and
    // so on differ, which leaves the number as the reason for the refusal, not a duplicate. The
    // trailing ampersand adds only an empty pair, which is skipped.
    for (size_t i = 0; i <= Form::MAX_FIELDS; ++i) many += std::string(1, 'f') + std::to_string(i) + "=1&";
    EXPECT_FALSE(Form::parse(many).has_value());
    EXPECT_FALSE(Form::parse(std::string(Form::MAX_NAME_BYTES + 1, 'n') + "=1").has_value());
    std::string why;
    // An unknown name may be a misplaced secret, and the reason may end up in a log, so it must
    // not repeat the name. A known one such as ghost is quoted, as the next check shows.
    EXPECT_FALSE(Form::parse("Secret8Token=1&Secret8Token=2", &why).has_value());
    EXPECT_EQ(why.find("Secret8Token"), std::string::npos) << why;
    EXPECT_FALSE(Form::parse("ghost=1&ghost=2", &why).has_value());
    EXPECT_NE(why.find("\"ghost\""), std::string::npos) << why;
}

TEST(Json, QuotesEverythingIntoValidUtf8) {
    EXPECT_EQ(jsonQuote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(jsonQuote("Grüße"), "\"Grüße\"");
    // 0xFF can never occur in UTF-8, and 0xC3 announces a second byte that does not follow. Each
    // is replaced by U+FFFD, whose bytes are EF BF BD.
    EXPECT_EQ(jsonQuote("bad\xFF\xC3"), "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\"");
    // These three bytes would encode the surrogate U+D800, which UTF-8 forbids. They are replaced
    // one by one, hence three replacement characters.
    EXPECT_EQ(jsonQuote("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"") << "no surrogates";
    JsonWriter writer;
    // The writer sets the commas itself, between members and again after the closed object, so
    // callers never write one.
    writer.beginArray().beginObject().member("k", "v").key("n").value(int64_t{-3}).endObject().value(true).endArray();
    EXPECT_EQ(writer.text(), "[{\"k\":\"v\",\"n\":-3},true]");
}

TEST(Json, ReadsTreesAndRefusesWhatIsNotOneValue) {
    // The number n is larger than a signed 64-bit integer can hold and has more digits than a
    // double keeps. memberText must therefore return the digits as they were written.
    const auto value = JsonValue::parse(R"({"s":"x\u00e9","n":12345678901234567890,"d":1.5,"a":[true,null],"o":{}})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->memberText("s"), "x\xC3\xA9");
    EXPECT_EQ(value->memberText("n"), "12345678901234567890") << "large ids exactly";
    EXPECT_EQ(value->member("d")->number(), 1.5);
    EXPECT_EQ(value->member("a")->items().size(), 2u);
    EXPECT_TRUE(value->member("o")->isObject());
    // A missing member is a null pointer, so callers have to test it before use; the lines above
    // skip that because their members are known to be there.
    EXPECT_EQ(value->member("missing"), nullptr);
    for (const char* bad : {"", "{", "{}x", "{} {}", "[1,]", "nul"}) EXPECT_FALSE(JsonValue::parse(bad)) << bad;
    // The length of 7 keeps the zero byte and the junk in the string. A reader that stopped at the
    // zero would see a valid {} and accept it.
    EXPECT_FALSE(JsonValue::parse(std::string("{}\0junk", 7))) << "nothing hides behind a zero byte";
    // The brackets are closed again below, so the text is valid JSON and its depth, one over the
    // limit, is all that can be refused.
    std::string deep(JsonValue::MAX_DEPTH + 1, '[');
    deep += std::string(JsonValue::MAX_DEPTH + 1, ']');
    std::string why;
    EXPECT_FALSE(JsonValue::parse(deep, &why).has_value());
    EXPECT_EQ(why, "nested too deeply");
}

TEST(Url, TakesAddressesApartAndTellsLoopback) {
    // Scheme and host are case-insensitive and come out in lower case; the port stays because 8443
    // is not the default, and the fragment is dropped.
    const auto url = Url::parse("HTTPS://Example.ORG:8443/a/b?x=1#frag");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->origin(), "https://example.org:8443");
    EXPECT_EQ(url->path, "/a/b");
    EXPECT_EQ(url->query, "x=1");
    EXPECT_FALSE(url->isLoopback());
    // An address without a path or a port is accepted, and its origin gets no port added.
    EXPECT_EQ(Url::parse("http://127.0.0.1")->origin(), "http://127.0.0.1");
    EXPECT_TRUE(Url::parse("http://127.0.0.1:80/")->isLoopback());
    EXPECT_TRUE(Url::parse("http://[::1]:9/")->isLoopback());
    EXPECT_TRUE(Url::parse("http://localhost/")->isLoopback());
    // Among the refused are ports outside 1 to 65535, a user name before the host, a space in the
    // host and an IPv6 address without its closing bracket.
    for (const char* bad : {"ftp://x/", "http://", "http://user@host/", "http://h:0/", "http://h:70000/", "//h/",
                            "http://h t/", "http://[::1/"}) {
        EXPECT_FALSE(Url::parse(bad).has_value()) << bad;
    }
    // Letters, digits and the four marks - . _ ~ stay as they are. A space becomes %20 and never a
    // plus, as OAuth signatures need it, and the slash is encoded too.
    EXPECT_EQ(percentEncode("a b-._~/"), "a%20b-._~%2F");
}

TEST(Crypto, DigestsRandomTextsAndSealedSecrets) {
    // The digests of the empty text and of abc are well-known test values for these algorithms.
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // With 62 possible characters in each of 64 places, two equal texts would in practice mean
    // that the generator repeats itself.
    const std::string a = randomAlphanumeric(64), b = randomAlphanumeric(64);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos);
    const std::string sealed = seal("key", "request secret");
    EXPECT_EQ(sealed.find("request secret"), std::string::npos);
    EXPECT_EQ(unseal("key", sealed), "request secret");
    // A wrong key gives no value rather than garbage, so a caller can tell failure from a
    // decrypted text.
    EXPECT_FALSE(unseal("other key", sealed).has_value());
    // The sealed text is Base64, so it is decoded, changed and encoded again. Flipping a bit in
    // the raw bytes keeps the Base64 valid and leaves the change itself to be noticed by unseal.
    std::string changed = base64Decode(sealed);
    changed[14] ^= 1;
    EXPECT_FALSE(unseal("key", base64Encode(changed)).has_value());
    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    // Texts of different length are unequal even when one begins the other.
    EXPECT_FALSE(constantTimeEquals("abc", "ab"));
}

// RFC 5849 section 1.2: the signed request for the photo, with its published signature.
TEST(OAuth1, SignsTheRfcExample) {
    // The request's own file and size stand in one list with the OAuth parameters. The caller need
    // not sort them, as OAuth orders them while signing.
    const OAuthParameters parameters = {{"oauth_consumer_key", "dpx95u4j0o4d8s18"},
                                        {"oauth_token", "nnpp935s01sl7vtp"},
                                        {"oauth_signature_method", "HMAC-SHA1"},
                                        {"oauth_timestamp", "1191242096"},
                                        {"oauth_nonce", "kllo9940pd9333jh"},
                                        {"oauth_version", "1.0"},
                                        {"file", "vacation.jpg"},
                                        {"size", "original"}};
    EXPECT_EQ(
        oauth1Signature("GET", "http://photos.example.net/photos", parameters, "kd24iq12o263ja94", "pfsferu6ol9j7j98"),
        "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
    // Nonce and timestamp are passed in with the RFC's values, since fresh ones would give a
    // different signature on each run.
    const std::string header = oauth1Authorization(
        "GET", "http://photos.example.net/photos",
        OAuth1Credentials{"dpx95u4j0o4d8s18", "kd24iq12o263ja94", "nnpp935s01sl7vtp", "pfsferu6ol9j7j98"}, {},
        {{"file", "vacation.jpg"}, {"size", "original"}}, "kllo9940pd9333jh", "1191242096");
    // The signature is the one checked above, percent-encoded for the header: + becomes %2B, /
    // becomes %2F and = becomes %3D.
    EXPECT_NE(header.find("oauth_signature=\"tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D\""), std::string::npos) << header;
    EXPECT_EQ(header.find("file="), std::string::npos) << "request parameters are signed, not sent in the header";
}

TEST(SignInState, ReadsTheGamesStateAndRefusesEveryDamage) {
    const std::string constant = "0123456789abcdefghijABCDEFGHIJ0123456789";
    // Writer and reader are checked against each other here; the hand-made JSON texts further down
    // check the reader on its own.
    const auto state = readSignInState(makeSignInState("User42", "abcdEFGH12345678", constant), constant);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->userId, "User42");
    EXPECT_EQ(state->random, "abcdEFGH12345678");
    EXPECT_EQ(state->digest.size(), 64u);
    // An empty user id is a valid state and not a missing member. The Twitter tests start their
    // sign-in with one.
    EXPECT_TRUE(readSignInState(makeSignInState("", "abcdEFGH12345678", constant), constant).has_value());

    auto encode = [](const std::string& json) { return base64Encode(json); };
    // The digest is the MD5 of user id, random part and constant joined in that order. It is right
    // for user u, so the cases that use it fail for the one thing they change.
    const std::string goodVerify = md5Hex(std::string("uabcdEFGH12345678") + constant);
    // Each reason is a piece of the expected message, so a state refused for some other cause
    // fails the test as well. The 2000 letters A are valid Base64, their number being a multiple
    // of four, so only the length is wrong there. The 32 letters A have the right length for a
    // digest but the wrong case.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"not Base64", "!!!!", "not Base64"},
        {"no JSON", encode("user_id=u"), "not a JSON object"},
        {"wrong digest", makeSignInState("u", "abcdEFGH12345678", constant + "x"), "digest is wrong"},
        {"another user with the digest of u",
         encode("{\"user_id\":\"v\",\"state\":\"abcdEFGH12345678\",\"verify\":\"" + goodVerify + "\"}"), "digest"},
        {"member missing", encode("{\"user_id\":\"u\",\"state\":\"abcdEFGH12345678\"}"), "three members"},
        {"member of the wrong type",
         encode("{\"user_id\":1,\"state\":\"abcdEFGH12345678\",\"verify\":\"" + goodVerify + "\"}"), "as strings"},
        {"short random part", encode("{\"user_id\":\"u\",\"state\":\"abc\",\"verify\":\"" + goodVerify + "\"}"),
         "malformed"},
        {"upper-case digest",
         encode("{\"user_id\":\"u\",\"state\":\"abcdEFGH12345678\",\"verify\":\"" + std::string(32, 'A') + "\"}"),
         "malformed"},
        {"too long", std::string(2000, 'A'), "too long"},
    };
    for (const auto& c : cases) {
        // A new string for each case, so a reason left over from the case before cannot satisfy
        // the check.
        std::string why;
        EXPECT_FALSE(readSignInState(c.text, constant, &why).has_value()) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

TEST(LevelTimes, ReadAsTheGameWritesThemExactly) {
    // Times are held as whole microseconds: 12.5 seconds are 12500000. That way they compare
    // exactly, without the rounding of floating point.
    EXPECT_EQ(RecordApi::parseTime("12.500000"), 12500000);
    EXPECT_EQ(RecordApi::parseTime("12.5"), 12500000);
    EXPECT_EQ(RecordApi::parseTime("7"), 7000000);
    // Half a microsecond is rounded up to 1 rather than cut to 0.
    EXPECT_EQ(RecordApi::parseTime("0.0000005"), 1) << "to the nearest microsecond";
    // Digits are needed on both sides of a point. Signs, exponents, spaces, hexadecimal and a
    // decimal comma are refused, and so is a time of eight digits before the point.
    for (const char* bad : {"", "-1", "1e3", " 1", "1 ", "1.", ".5", "nan", "inf", "0x10", "1,5", "12345678.0"}) {
        EXPECT_FALSE(RecordApi::parseTime(bad).has_value()) << bad;
    }
    // Six decimals are written even when they are zeros, so the text has the same form as the
    // first one parsed above.
    EXPECT_EQ(RecordApi::formatTime(12500000), "12.500000");
    EXPECT_EQ(RecordApi::formatTime(1), "0.000001");
}

TEST(RateLimiter, AllowsTheBurstThenTheRate) {
    // Two requests a second with a burst of three; the times passed to allow are in milliseconds.
    RateLimiter limiter(2.0, 3.0);
    int allowed = 0;
    // All ten calls carry the same time, so nothing is refilled between them and only the burst of
    // three gets through.
    for (int i = 0; i < 10; ++i) allowed += limiter.allow("a", 1000);
    EXPECT_EQ(allowed, 3);
    EXPECT_TRUE(limiter.allow("b", 1000)) << "keys are apart";
    // 400 ms at two a second have earned 0.8 of a request, which is not enough. By 1500 it is a
    // whole one, so the refused call in between must not have cost anything.
    EXPECT_FALSE(limiter.allow("a", 1400));
    EXPECT_TRUE(limiter.allow("a", 1500)) << "two a second: one more after half a second";
    EXPECT_FALSE(limiter.allow("a", 1500));
    // A rate of 0 means no limit, not no requests, even with a burst of 0 and a clock that stands
    // still.
    RateLimiter off(0.0, 0.0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(off.allow("a", 0));
}

TEST(Avatar, IsAPngTheEnginesLoaderReadsAndDependsOnTheKey) {
    const std::string png = avatarPng(avatarKey("ann"), 64);
    engine::Image image;
    // The engine's own loader decodes the whole picture, so a wrong checksum or damaged pixel data
    // from the server's writer would show up here.
    ASSERT_TRUE(image.initWithBytes(reinterpret_cast<const uint8_t*>(png.data()), png.size())) << image.getError();
    EXPECT_EQ(image.getWidth(), 64);
    EXPECT_EQ(image.getHeight(), 64);
    // The same key must give the same bytes, so a player's picture does not change from one
    // request to the next.
    EXPECT_EQ(avatarPng(avatarKey("ann"), 64), png);
    EXPECT_NE(avatarPng(avatarKey("bob"), 64), png);
    EXPECT_EQ(avatarKey("ann").size(), 16u);
}

// The size of the character art is read from the PNG header alone; it must be what the engine's loader
// decodes from the whole picture, for every picture of the player's art and for the server's avatars.
TEST(PngSize, IsWhatTheEnginesLoaderDecodes) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(INKSTRIDE_ASSETS) + "/Textures/Player")) {
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    }
    // Guards against a moved or empty folder, with which the loop below would check nothing and
    // still pass.
    ASSERT_GE(files.size(), 10u);
    for (const auto& file : files) {
        engine::Image image;
        // The full decoding is the reference; readPngFileSize has to find the same numbers without
        // touching the pixels.
        ASSERT_TRUE(image.initWithFile(file.string())) << file << ": " << image.getError();
        const auto size = readPngFileSize(file.string());
        ASSERT_TRUE(size.has_value()) << file;
        EXPECT_EQ(static_cast<int>(size->width), image.getWidth()) << file;
        EXPECT_EQ(static_cast<int>(size->height), image.getHeight()) << file;
    }
    const auto avatar = readPngSize(avatarPng(avatarKey("ann"), 72));
    ASSERT_TRUE(avatar.has_value());
    EXPECT_EQ(avatar->width, 72u);
    EXPECT_EQ(avatar->height, 72u);
    // A file that is not there gives an empty result, not an exception.
    EXPECT_FALSE(readPngFileSize(std::string(INKSTRIDE_ASSETS) + "/no-such-picture.png").has_value());
}

// A signature and an IHDR chunk of `width` x `height` with its checksum.
std::string pngHeader(uint32_t width, uint32_t height) {
    // The chunk begins with its type because the PNG checksum covers type and data but not the
    // length in front of them.
    std::string chunk = "IHDR";
    for (const uint32_t value : {width, height}) {
        // PNG stores its numbers with the highest byte first: 300 is 0x12C and is written as 00 00
        // 01 2C.
        for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((value >> shift) & 0xFF);
    }
    // The length of 5 is given because the text holds zero bytes; without it the string would end
    // at the first of them.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    const uLong checksum = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    std::string crc;
    for (int shift = 24; shift >= 0; shift -= 8) crc += static_cast<char>((checksum >> shift) & 0xFF);
    // The parts make 8 bytes of signature, 4 of length, 17 of type and data, and 4 of checksum, 33
    // together. The length says 13, since the four letters of the type do not count.
    return std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\x0d", 4) + chunk + crc;
}

TEST(PngSize, ReadsOnlyAnIntactHeaderOfAPictureWithPixels) {
    const std::string good = pngHeader(300, 200);
    ASSERT_EQ(good.size(), 33u);
    const auto size = readPngSize(good);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 300u);
    EXPECT_EQ(size->height, 200u);
    // PNG limits both sizes to 31 bits, so 0x7FFFFFFF is still accepted while 0x80000000 is
    // refused below.
    EXPECT_TRUE(readPngSize(pngHeader(0x7FFFFFFF, 1)).has_value()) << "the largest size the format allows";
    // Works on a copy, so each refused header differs from the good one in a single byte.
    const auto changed = [&](size_t at, char byte) {
        std::string copy = good;
        copy[at] = byte;
        return copy;
    };
    // Offset 11 is the last byte of the length, 12 the first letter of the type, 23 the last byte
    // of the height and 32 the last of the checksum. Setting byte 23 to 100 gives a plausible
    // height that only the checksum can expose. The cases built by pngHeader have a right
    // checksum, so there it is the size itself that must be refused.
    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"nothing", ""},
        {"cut short", good.substr(0, 32)},
        {"no PNG signature", changed(1, 'Q')},
        {"another length", changed(11, 14)},
        {"another chunk first", changed(12, 'i')},
        {"a changed size", changed(23, 100)},
        {"a changed checksum", changed(32, static_cast<char>(good[32] ^ 1))},
        {"no width", pngHeader(0, 200)},
        {"no height", pngHeader(300, 0)},
        {"too wide", pngHeader(0x80000000u, 200)},
        {"too high", pngHeader(300, 0x80000000u)},
    };
    for (const auto& c : refused) EXPECT_FALSE(readPngSize(c.bytes).has_value()) << c.what;
}

}  // namespace
