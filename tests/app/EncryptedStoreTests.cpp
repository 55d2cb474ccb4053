// The scrambled account values: the XOR rule, Base64 and the stored form, byte for byte.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/Base64.h"
#include "app/EncryptedUserDefault.h"
#include "app/EncryptionUtil.h"
#include "app/UserEncryptionUtil.h"
#include "engine/system/UserDefault.h"

namespace {

const std::string kSecret = "Q7vX2mPz9LkT4wRb8NcY1sHd6FgJ3aUe5KoV0iZq";  // 40 letters and digits

TEST(EncryptionUtil, XorLeavesBytesEqualToTheKeyAndIsItsOwnInverse) {
    std::string text = "Hello";
    ASSERT_EQ(EncryptionUtil::Encrypt(text, "H3"), 0);
    // 'H' equals the key byte and stays; the others are XORed with "H3H3".
    EXPECT_EQ(text, std::string({'H', 'e' ^ '3', 'l' ^ 'H', 'l' ^ '3', 'o' ^ 'H'}));
    ASSERT_EQ(EncryptionUtil::Decrypt(text, "H3"), 0);
    EXPECT_EQ(text, "Hello");

    // Longer than the key: position 40 uses the key's first byte again.
    std::string longText(45, 'x');
    std::string scrambled = longText;
    EncryptionUtil::Encrypt(scrambled, kSecret);
    EXPECT_EQ(scrambled[40], static_cast<char>('x' ^ kSecret[0]));
    EXPECT_EQ(scrambled[44], static_cast<char>('x' ^ kSecret[4]));
    EncryptionUtil::Decrypt(scrambled, kSecret);
    EXPECT_EQ(scrambled, longText);
}

TEST(EncryptionUtil, XormRefusesBadRanges) {
    struct Case {
        std::string text;
        long first, last;
        std::string secret;
    } cases[] = {{"abc", -1, 1, "k"}, {"abc", 0, 3, "k"}, {"abc", 2, 1, "k"}, {"", 0, -1, "k"}, {"abc", 0, 2, ""}};
    for (Case c : cases) {
        std::string before = c.text;
        EXPECT_EQ(EncryptionUtil::XORM(c.text, c.first, c.last, c.secret), -1) << c.first << ".." << c.last;
        EXPECT_EQ(c.text, before);
    }
    std::string part = "abcd";
    EXPECT_EQ(EncryptionUtil::XORM(part, 1, 2, "\x01"), 0);
    EXPECT_EQ(part, "acbd");  // the key starts at `first`
}

TEST(Base64, EncodesAndDecodesTheStandardAlphabet) {
    struct Case {
        std::string bytes, text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"\xFB\xFF\xBF", "+/+/"},
                 {std::string("\0\0", 2), "AAA="}};
    for (const Case& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
    for (const char* bad : {"Zm9", "Zm9vY", "Zm9v\n", "Zm-v", "hello"}) EXPECT_EQ(base64Decode(bad), "") << bad;
}

class AccountStore : public ::testing::Test {
protected:
    void SetUp() override {
        _path = engine::test::makeTempDir("app-account") + "/store";
        _store = std::make_unique<engine::UserDefault>(_path);
    }
    std::string _path;
    std::unique_ptr<engine::UserDefault> _store;
};

TEST_F(AccountStore, StoredFormIsBase64OfTheScrambledValueUnderThePlainKey) {
    UserEncryptionUtil::setStringForKey(_store.get(), "g_token", "abc", "K3y");
    // 'a'^'K', 'b'^'3', 'c'^'y' = 2A 51 1A.
    EXPECT_EQ(_store->getStringForKey("g_token"), "KlEa");
    EXPECT_EQ(UserEncryptionUtil::getStringForKey(_store.get(), "g_token", "K3y"), "abc");
    // Saved at once: a later launch reads it from the file.
    engine::UserDefault reopened(_path);
    EXPECT_EQ(reopened.getStringForKey("g_token"), "KlEa");
}

TEST_F(AccountStore, RoundTrips) {
    const std::string values[] = {
        kSecret,  // every byte equal to the key byte at its position
        kSecret.substr(0, 10) + "zz" + kSecret.substr(12),
        std::string(130, 'T') + "!?\xC3\xA4\x01\xFF",  // longer than the key, any non-zero bytes
        "ya29.a0AfH6SMB-token/with+odd=chars",
        "",
    };
    for (const std::string& value : values) {
        UserEncryptionUtil::setStringForKey(_store.get(), "tw_token", value, kSecret);
        EXPECT_EQ(UserEncryptionUtil::getStringForKey(_store.get(), "tw_token", kSecret), value) << value;
        if (value.empty()) {
            EXPECT_EQ(_store->getStringForKey("tw_token", "unset"), "");
        }
    }
    // The key itself scrambles to itself, so its stored form is plain Base64.
    UserEncryptionUtil::setStringForKey(_store.get(), "fb_token", kSecret, kSecret);
    EXPECT_EQ(_store->getStringForKey("fb_token"), base64Encode(kSecret));
    // A value is kept up to its first zero byte.
    UserEncryptionUtil::setStringForKey(_store.get(), "user_id",
                                        std::string("12\0"
                                                    "34",
                                                    5),
                                        kSecret);
    EXPECT_EQ(UserEncryptionUtil::getStringForKey(_store.get(), "user_id", kSecret), "12");
}

TEST_F(AccountStore, AbsentForeignOrStorelessValuesReadAsEmpty) {
    EXPECT_EQ(UserEncryptionUtil::getStringForKey(_store.get(), "service", kSecret), "");
    _store->setStringForKey("service", "google");  // plain text from another writer
    EXPECT_EQ(UserEncryptionUtil::getStringForKey(_store.get(), "service", kSecret), "");
    _store->setStringForKey("service", "go!gle==");  // right length, not Base64
    EXPECT_EQ(UserEncryptionUtil::getStringForKey(_store.get(), "service", kSecret), "");

    UserEncryptionUtil::setStringForKey(nullptr, "service", "google", kSecret);
    EXPECT_EQ(UserEncryptionUtil::getStringForKey(nullptr, "service", kSecret), "");
}

class SharedAccountStore : public apptest::FreshStoreTest {};

TEST_F(SharedAccountStore, UsesTheSharedStoreAndNeverStoresTheValueInPlain) {
    EncryptedUserDefault::getInstance()->setStringForKey("g_token", "secret-token-value");
    EXPECT_EQ(EncryptedUserDefault::getInstance()->getStringForKey("g_token"), "secret-token-value");
    std::string file = apptest::readText(storeFile());
    EXPECT_NE(file.find("g_token"), std::string::npos);  // the key name stays readable
    EXPECT_EQ(file.find("secret-token-value"), std::string::npos);
}

}  // namespace
