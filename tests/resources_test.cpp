#include "support/FakePlatform.h"
#include "support/TempFolder.h"
#include "support/Test.h"

#include <utf8proc.h>

namespace {

namespace fs = std::filesystem;
using namespace px::test;
using namespace std::string_literals;
using testing::ElementsAre;

using URL = Owned<CFURLRef>;

class Resources : public InTempFolder<LeakCheck> {
protected:
    URL At(const std::string& name, bool isFolder = false) const
    {
        return FileURL(Path(name), isFolder);
    }
};

TEST_F(Resources, URLsComeApart)
{
    const URL base = URLOf("http://base:1/p/q?x");
    constexpr char kNone[] = "<null>";
    // The text; where, host, port, user and password; path, the rest, query and fragment.
    const std::array<const char*, 10> rows[] = {
        {"http://u%40:p%3A@h.x:80/a%20b/c?q%3D1#f%20", "u%40:p%3A@h.x:80", "h.x", "80", "u@",
         "p:", "a%20b/c", "?q%3D1#f%20", "q=1", "f "},
        {"http://[::1]:8080", "[::1]:8080", "::1", "8080", kNone, kNone, "", kNone, kNone, kNone},
        {"http://user@h?#", "user@h", "h", "-1", "user", kNone, "", "?#", "", ""},
        {"http://h:/", "h:", "h", "-1", kNone, kNone, "", kNone, kNone, kNone},
        {"http://h:65536/", "h:65536", "h", "-1", kNone, kNone, "", kNone, kNone, kNone},
        {"file:///x", kNone, kNone, "-1", kNone, kNone, "x", kNone, kNone, kNone},
        {"a/b?r", "base:1", "base", "1", kNone, kNone, "a/b", "?r", "r", kNone},
        {"mailto:a@b?s#f", kNone, kNone, "-1", kNone, kNone, kNone, "a@b?s#f", "s", "f"},
        {"http://h%FF/", "h%FF", "h%FF", "-1", kNone, kNone, "", kNone, kNone, kNone},
    };
    for (const auto& row : rows) {
        const URL url = URLOf(row[0], base);
        Boolean isAbsolute = 7;
        EXPECT_THAT(
            row, ElementsAre(Utf8Of(CFURLGetString(url)), Taken(CFURLCopyNetLocation(url)),
                             Taken(CFURLCopyHostName(url)), std::to_string(CFURLGetPortNumber(url)),
                             Taken(CFURLCopyUserName(url)), Taken(CFURLCopyPassword(url)),
                             Taken(CFURLCopyStrictPath(url, &isAbsolute)),
                             Taken(CFURLCopyResourceSpecifier(url)),
                             Taken(CFURLCopyQueryString(url, CFSTR(""))),
                             Taken(CFURLCopyFragment(url, CFSTR("")))));
        EXPECT_EQ(row[6] != kNone, CFURLCanBeDecomposed(url));
        EXPECT_EQ(row[6] != kNone && Taken(CFURLCopyPath(url)).rfind("/", 0) == 0, isAbsolute);
    }
    const URL escaped = URLOf("x:/?a%3D%26#b%3D");
    EXPECT_EQ("a%3D%26", Taken(CFURLCopyQueryString(escaped, nullptr)));
    EXPECT_EQ("a=%26", Taken(CFURLCopyQueryString(escaped, CFSTR("&"))));
    EXPECT_EQ("b%3D", Taken(CFURLCopyFragment(escaped, nullptr)));
    EXPECT_EQ(-1, CFURLGetPortNumber(As<CFURLRef>(CFSTR("x"))));
    EXPECT_FALSE(CFURLCanBeDecomposed(nullptr));
}

TEST_F(Resources, URLsAreBytesAndBack)
{
    const std::string text = "http://h/a%20b";
    const URL url = URLOf(text);
    UInt8 bytes[32];
    const auto length = CFIndex(text.size());
    EXPECT_EQ(length, CFURLGetBytes(url, nullptr, 0));
    EXPECT_EQ(-1, CFURLGetBytes(url, bytes, length - 1));
    ASSERT_EQ(length, CFURLGetBytes(url, bytes, length));
    EXPECT_TRUE(CFEqual(
        url, URL(CFURLCreateWithBytes(nullptr, bytes, length, kCFStringEncodingUTF8, nullptr))));
    EXPECT_EQ(
        text,
        BytesOf(Owned<CFDataRef>(CFURLCreateData(nullptr, url, kCFStringEncodingUTF8, true))));
    const Owned<CFDataRef> wide(CFURLCreateData(nullptr, url, kCFStringEncodingUTF16, true));
    EXPECT_TRUE(CFEqual(
        url, URL(CFURLCreateWithBytes(nullptr, CFDataGetBytePtr(wide), CFDataGetLength(wide),
                                      kCFStringEncodingUTF16, nullptr))));
    EXPECT_FALSE(URL(CFURLCreateWithBytes(nullptr, bytes, 3, kCFStringEncodingUTF32, nullptr)));

    const URL base = URLOf("file:///base/x");
    const URL child(
        CFURLCreateWithFileSystemPathRelativeToBase(nullptr, CFSTR("a b"), 0, true, base));
    EXPECT_EQ("a%20b/", Utf8Of(CFURLGetString(child)));
    EXPECT_EQ("file:///base/a%20b/", Utf8Of(CFURLGetString(URL(CFURLCopyAbsoluteURL(child)))));
    const URL rooted(CFURLCreateFromFileSystemRepresentationRelativeToBase(
        nullptr, reinterpret_cast<const UInt8*>("/r"), 2, false, base));
    EXPECT_EQ("file:///r", Utf8Of(CFURLGetString(rooted)));
    EXPECT_EQ(nullptr, CFURLGetBaseURL(rooted));
}

TEST_F(Resources, FilesAreReadWrittenAndRemoved)
{
    SInt32 code = 7;
    const URL file = At("f.txt"), folder = At("", true), inner = At("sub", true);
    ASSERT_TRUE(CFURLWriteDataAndPropertiesToResource(file, DataOf("abc"), nullptr, &code));
    EXPECT_EQ(0, code);
    EXPECT_EQ("abc", Content(Path("f.txt")));
    fs::create_directory(Path("sub"));

    CFDataRef data = nullptr;
    CFDictionaryRef found = nullptr;
    ASSERT_TRUE(
        CFURLCreateDataAndPropertiesFromResource(nullptr, file, &data, &found, nullptr, &code));
    EXPECT_EQ("abc", BytesOf(Owned<CFDataRef>(data)));
    Owned<CFDictionaryRef> properties(found);
    EXPECT_EQ(kCFBooleanTrue, CFDictionaryGetValue(properties, kCFURLFileExists));
    EXPECT_TRUE(CFEqual(Number(int64_t{3}), CFDictionaryGetValue(properties, kCFURLFileLength)));
    EXPECT_FALSE(CFDictionaryContainsKey(properties, kCFURLFileDirectoryContents));
    const auto modified =
        static_cast<CFDateRef>(CFDictionaryGetValue(properties, kCFURLFileLastModificationTime));
    EXPECT_LT(CFAbsoluteTimeGetCurrent() - CFDateGetAbsoluteTime(modified), 3600);
    EXPECT_EQ(CFSTR("kCFURLFileLength"), kCFURLFileLength);

    ASSERT_TRUE(
        CFURLCreateDataAndPropertiesFromResource(nullptr, folder, nullptr, &found, nullptr, &code));
    properties.Reset(found);
    const auto contents =
        static_cast<CFArrayRef>(CFDictionaryGetValue(properties, kCFURLFileDirectoryContents));
    EXPECT_TRUE(CFEqual(ArrayOf({file, inner}), contents));

    const auto wanted = DictionaryOf({{kCFURLFilePOSIXMode, Number(int64_t{0640})}});
    EXPECT_TRUE(CFURLWriteDataAndPropertiesToResource(file, nullptr, wanted, &code));
    EXPECT_EQ(fs::perms(0640), fs::status(Path("f.txt")).permissions());

    EXPECT_FALSE(CFURLDestroyResource(folder, &code));  // not empty
    EXPECT_EQ(kCFURLUnknownError, code);
    EXPECT_TRUE(CFURLDestroyResource(inner, &code));
    EXPECT_TRUE(CFURLResourceIsReachable(file, nullptr));
    EXPECT_TRUE(CFURLDestroyResource(file, nullptr));
    EXPECT_FALSE(CFURLResourceIsReachable(file, nullptr));
    fs::create_directory_symlink(Path(""), Path("link"));
    EXPECT_TRUE(CFURLDestroyResource(At("link"), &code));
    EXPECT_TRUE(fs::exists(root_));
}

TEST_F(Resources, FailuresSayWhy)
{
    const URL file = At("f"), web = URLOf("http://h/x"), folder = At("", true),
              missing = At("none");
    Write("f", "abc");
    SInt32 code = 0;
    CFDataRef data = nullptr;
    CFDictionaryRef found = nullptr;
    // Everything, or one property alone.
    const auto read = [&](CFURLRef url, CFTypeRef key = nullptr) {
        code = 7;
        const auto wanted = ArrayOf({key ? key : kCFNull});
        const bool isWhole = CFURLCreateDataAndPropertiesFromResource(
            nullptr, url, key ? nullptr : &data, &found, key ? wanted.Get() : nullptr, &code);
        EXPECT_EQ(isWhole, code == 0);
        const Owned<CFDataRef> dataOwner(data);
        const Owned<CFDictionaryRef> owner(found);
        data = nullptr;
        return code;
    };
    const auto write = [&](CFURLRef url) {
        EXPECT_FALSE(CFURLWriteDataAndPropertiesToResource(url, DataOf("x"), nullptr, &code));
        return code;
    };
    const auto destroy = [&](CFURLRef url) {
        EXPECT_FALSE(CFURLDestroyResource(url, &code));
        return code;
    };
    EXPECT_EQ(kCFURLResourceNotFoundError, read(missing));
    EXPECT_EQ(kCFURLUnknownSchemeError, read(web));
    EXPECT_EQ(kCFURLImproperArgumentsError, read(nullptr));
    EXPECT_EQ(kCFURLUnknownError, read(folder));
    EXPECT_EQ(0, read(missing, kCFURLFileExists));
    EXPECT_EQ(kCFURLResourceNotFoundError, read(missing, kCFURLFileLength));
    EXPECT_EQ(kCFURLPropertyKeyUnavailableError, read(folder, kCFURLFileLength));
    EXPECT_EQ(kCFURLUnknownPropertyKeyError, read(file, CFSTR("colour")));
    EXPECT_EQ(kCFURLUnknownPropertyKeyError, read(file, kCFNull));
    EXPECT_EQ(kCFURLImproperArgumentsError, write(folder));
    EXPECT_EQ(kCFURLResourceNotFoundError, destroy(missing));
    {
        FakePlatform platform(Faulty::kOpen, EACCES);
        EXPECT_EQ(kCFURLResourceAccessViolationError, read(file));
        EXPECT_EQ(kCFURLResourceAccessViolationError, write(file));
    }
    for (const Faulty faulty : {Faulty::kWrite, Faulty::kClose}) {
        FakePlatform platform(faulty, ENOSPC);
        EXPECT_EQ(kCFURLUnknownError, write(file));
    }
    {
        FakePlatform platform(Faulty::kRemove, EPERM);
        EXPECT_EQ(kCFURLResourceAccessViolationError, destroy(file));
    }
    for (const URL* url : {&missing, &web}) {
        CFErrorRef error = nullptr;
        EXPECT_FALSE(CFURLResourceIsReachable(*url, &error));
        const Owned<CFErrorRef> owner(error);
        EXPECT_TRUE(CFEqual(kCFErrorDomainPOSIX, CFErrorGetDomain(owner)));
        EXPECT_EQ(url == &web ? EINVAL : ENOENT, CFErrorGetCode(owner));
    }
}

CFBundleRef Bundle(const URL& url)
{
    return CFBundleCreate(nullptr, url);
}

std::string PathOf(CFURLRef owned)
{
    return Taken(CFURLCopyFileSystemPath(URL(owned), kCFURLPOSIXPathStyle));
}

// Bundles live for ever, so these tests leave objects behind.
class Bundles : public Resources {
protected:
    void SetUp() override {}
    void TearDown() override {}
};

// Made once in a process, from what the environment says then: so this case is the first of them.
TEST_F(Bundles, TheMainOneFindsItsResourcesByLanguage)
{
    Write("de.lproj/Localizable.strings", "a = A;");
    Write("en.lproj/Localizable.strings", "a = one; b = two;");
    Write("Info.plist", "CFBundleIdentifier = org.example.test;");
    Write("en.lproj/page.txt", "");
    Write("plain.txt", "");
    {
        FakeTable table;
        table.SetEnvironment(
            {{"PXCF_RESOURCES", root_.string()}, {"LANGUAGE", "de"}, {"LANG", "de_AT.UTF-8"}});
        CFBundleGetMainBundle();
    }
    const CFBundleRef bundle = CFBundleGetMainBundle();
    EXPECT_EQ("org.example.test", Utf8Of(CFBundleGetIdentifier(bundle)));
    EXPECT_EQ(root_.string(), PathOf(CFBundleCopyResourcesDirectoryURL(bundle)));
    EXPECT_EQ(fs::read_symlink("/proc/self/exe"), PathOf(CFBundleCopyExecutableURL(bundle)));
    const auto resource = [&](const char* name, CFStringRef type) {
        return PathOf(CFBundleCopyResourceURL(bundle, Text(name), type, nullptr));
    };
    EXPECT_EQ(Path("en.lproj/page.txt"), resource("page", CFSTR("txt")));
    EXPECT_EQ(Path("plain.txt"), resource("plain.txt", nullptr));
    EXPECT_EQ("<null>", resource("nothing", CFSTR("txt")));
    // Key, value, table, and what is found.
    const std::array<const char*, 4> rows[] = {
        {"a", nullptr, nullptr, "A"},    {"b", nullptr, nullptr, "two"},
        {"c", nullptr, nullptr, "c"},    {"c", "v", nullptr, "v"},
        {"c", "", nullptr, "c"},         {"a", nullptr, "Elsewhere", "a"},
        {nullptr, nullptr, nullptr, ""}, {nullptr, "v", nullptr, "v"},
    };
    for (const auto& [key, value, table, want] : rows)
        EXPECT_EQ(want, Taken(CFBundleCopyLocalizedString(bundle, Given(key), Given(value),
                                                          Given(table))));
}

TEST_F(Bundles, AreFoldersWithInformationAndResources)
{
    Write("My.plugin/Resources/Info.plist",
          "CFBundleIdentifier = org.my.plugin; CFBundleVersion = \"7.1.2b3\";");
    Write("My.plugin/Resources/de.lproj/Localizable.strings",
          "/* a text */ \"a\" = \"\\U00C4\";\n\"b\" = B;");
    Write("My.plugin/Resources/de.lproj/x.txt", "de");
    Write("My.plugin/Resources/x.txt", "plain");
    Write("My.plugin/Resources/a.txt", "plain");
    setenv("LANGUAGE", "de", true);
    const URL url = At("My.plugin", true);
    const CFBundleRef bundle = Bundle(url);
    ASSERT_NE(nullptr, bundle);
    EXPECT_EQ(bundle, Bundle(At("My.plugin")));
    EXPECT_EQ(bundle, CFBundleGetBundleWithIdentifier(CFSTR("org.my.plugin")));
    EXPECT_EQ(nullptr, CFBundleGetBundleWithIdentifier(CFSTR("org.other")));
    EXPECT_EQ(0x07126003u, CFBundleGetVersionNumber(bundle));
    EXPECT_EQ("Ä", Taken(CFBundleCopyLocalizedString(bundle, CFSTR("a"), nullptr, nullptr)));
    EXPECT_EQ("B", Taken(CFCopyLocalizedStringFromTableInBundle(CFSTR("b"), nullptr, bundle, "")));
    const std::string root = Path("My.plugin/Resources/");
    const Owned<CFArrayRef> texts(CFBundleCopyResourceURLsOfType(bundle, CFSTR("txt"), nullptr)),
        pictures(CFBundleCopyResourceURLsOfType(bundle, CFSTR("png"), nullptr)),
        languages(CFBundleCopyBundleLocalizations(bundle));
    EXPECT_TRUE(
        CFEqual(ArrayOf({FileURL(root + "de.lproj/x.txt"), FileURL(root + "a.txt")}), texts));
    EXPECT_TRUE(CFEqual(ArrayOf({}), pictures));
    EXPECT_TRUE(CFEqual(ArrayOf({CFSTR("de")}), languages));
    EXPECT_TRUE(CFEqual(url, URL(CFBundleCopyBundleURL(bundle))));
    EXPECT_TRUE(CFEqual(At("My.plugin/PlugIns", true), URL(CFBundleCopyBuiltInPlugInsURL(bundle))));
    EXPECT_TRUE(
        CFEqual(At("My.plugin/SharedSupport", true), URL(CFBundleCopySharedSupportURL(bundle))));
    EXPECT_EQ(nullptr, CFBundleCopyExecutableURL(bundle));
    EXPECT_FALSE(CFBundleLoadExecutable(bundle));
    EXPECT_EQ(nullptr, CFBundleGetFunctionPointerForName(bundle, CFSTR("f")));
    EXPECT_EQ(nullptr, Bundle(At("none")));
    EXPECT_EQ(nullptr, Bundle(At("My.plugin/Resources/x.txt")));
    unsetenv("LANGUAGE");
}

TEST_F(Bundles, VersionsArePacked)
{
    const std::pair<std::string, UInt32> rows[] = {
        // clang-format off
        {"1", 0x01008000}, {"42.9", 0x42908000}, {"1.2.3d255", 0x012320FF}, {"1.0a1", 0x01004001},
        {"1.0f2", 0x01008002}, {"1.10", 0}, {"100", 0}, {"\"1.\"", 0}, {"1b", 0}, {"1.0b256", 0},
        {"1.0x", 0}, {"\"\"", 0}, {"(1)", 0},
        // clang-format on
    };
    for (const auto& [text, number] : rows) {
        Write("v" + text + "/Info.plist", "CFBundleVersion = " + text + ";");
        EXPECT_EQ(number, CFBundleGetVersionNumber(Bundle(At("v" + text)))) << text;
    }
    Write("number/Info.plist", "<dict><key>CFBundleVersion</key><integer>710</integer></dict>");
    EXPECT_EQ(710u, CFBundleGetVersionNumber(Bundle(At("number"))));
    EXPECT_EQ(0u, CFBundleGetVersionNumber(nullptr));
}

TEST_F(Bundles, CodeIsLoadedWhenAskedFor)
{
    char library[1024];
    ASSERT_EQ(0, px::os::Os().modulePath(reinterpret_cast<const void*>(&utf8proc_version), library,
                                         sizeof(library)));
    fs::create_directory(Path("Code.bundle"));
    fs::create_symlink(library, Path("Code.bundle/libCode.so"));
    const CFBundleRef bundle = Bundle(At("Code.bundle"));
    EXPECT_EQ(Path("Code.bundle/libCode.so"), PathOf(CFBundleCopyExecutableURL(bundle)));
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
    EXPECT_NE(nullptr, CFBundleGetInfoDictionary(bundle)) << "without a list";
    const auto version = reinterpret_cast<const char* (*)()>(
        CFBundleGetFunctionPointerForName(bundle, CFSTR("utf8proc_version")));
    ASSERT_NE(nullptr, version);
    EXPECT_STREQ(utf8proc_version(), version());
    EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
    EXPECT_TRUE(CFBundleLoadExecutable(bundle));
    EXPECT_NE(nullptr, CFBundleGetDataPointerForName(bundle, CFSTR("utf8proc_utf8class")));
    EXPECT_EQ(nullptr, CFBundleGetFunctionPointerForName(bundle, CFSTR("no_such_function")));
    CFBundleUnloadExecutable(bundle);
    CFBundleUnloadExecutable(bundle);
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));

    Write("Bad.bundle/Bad", "no code");
    EXPECT_FALSE(CFBundleLoadExecutable(Bundle(At("Bad.bundle"))));
    EXPECT_TRUE(CFBundleLoadExecutable(CFBundleGetMainBundle()));
    CFBundleUnloadExecutable(CFBundleGetMainBundle());
    EXPECT_TRUE(CFBundleIsExecutableLoaded(CFBundleGetMainBundle()));
    EXPECT_NE(nullptr, CFBundleGetFunctionPointerForName(CFBundleGetMainBundle(), CFSTR("malloc")));
}

TEST_F(Resources, ConstantUUIDsAreMadeOnce)
{
    const auto from = [](auto make) {
        return make(nullptr, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    };
    const Owned<CFUUIDRef> own(from(CFUUIDCreateWithBytes));
    EXPECT_EQ("00010203-0405-0607-0809-0A0B0C0D0E0F", Taken(CFUUIDCreateString(nullptr, own)));
    const CFUUIDRef constant = from(CFUUIDGetConstantUUIDWithBytes);
    CFRelease(constant);
    EXPECT_EQ(constant, from(CFUUIDGetConstantUUIDWithBytes));
    EXPECT_TRUE(CFEqual(own, constant));
}

}  // namespace
