// The command run against the stand-in library (the runner adds a stand-in Vulkan loader that
// lists no devices unless told to), with a private cache directory: the fixture of the host-side
// tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace CliTest {

class FakeHost : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy with no libqorvane.so beside it, so that QRV_LIBRARY selects the fake.
        CommandCopy = Work.Path() / "qorvane-profile";
        std::filesystem::copy_file(Command, CommandCopy);
        std::filesystem::permissions(CommandCopy, std::filesystem::perms::owner_all);
        Cache = Work.Path() / "cache & <co>";  // markup in the path must reach the library escaped
        Log = Work.Path() / "documents.log";
        // A driver manifest for the command's own look for a Vulkan driver, whatever this machine has.
        Driver = Work.Path() / "driver.json";
        WriteFile(Driver, "{}");
    }

    Environment FakeEnvironment(const Environment& extra) const {
        Environment environment = {{"QRV_LIBRARY", QRV_FAKE_LIBRARY},
                                   {"QRV_FAKE_LOG", Log.string()},
                                   {"QRV_STORAGE_FILE_BYTES", "65536"},
                                   {"VK_ICD_FILENAMES", Driver.string()},
                                   {"VK_DRIVER_FILES", ""}};
        environment.insert(environment.end(), extra.begin(), extra.end());  // later entries win
        return environment;
    }

    CommandResult Run(const std::vector<std::string>& arguments, Environment extra = {}, const std::string& stdinText = {},
                      const std::function<void(int)>& whileRunning = {}) {
        std::filesystem::remove(Log);
        return RunCommand(CommandCopy.string(), arguments, Cache, FakeEnvironment(extra), stdinText, whileRunning);
    }

    // The same, under /bin/sh after `setup` (a ulimit, a umask, a redirection of standard input).
    CommandResult RunAfter(const std::string& setup, const std::vector<std::string>& arguments, Environment extra = {}) {
        std::filesystem::remove(Log);
        return RunCommand("/bin/sh", ShellArguments(setup, CommandCopy.string(), arguments), Cache, FakeEnvironment(extra));
    }

    // The documents the fake library was given, in order.
    std::vector<std::string> Documents() const {
        std::vector<std::string> documents;
        const std::string log = ReadFile(Log);
        const std::string end = "<<<END>>>\n";
        for (size_t start = 0, next; (next = log.find(end, start)) != std::string::npos; start = next + end.size())
            documents.push_back(log.substr(start, next - start));
        return documents;
    }

    std::filesystem::path StorageFile() const { return Cache / "qorvane" / "StorageSpeedTestFile.bin"; }

    TempDirectory Work;
    std::filesystem::path CommandCopy, Cache, Log, Driver;
};

inline const std::vector<std::string> StorageRun = {"--profile", "STORAGE & more", Fixture("Profiles.xml").string()};
// Quick with an adapter group: what the command says about adapters is said for such a profile.
inline const std::vector<std::string> AdapterRun = {"--profile", "Quick Adapter", Fixture("Profiles.xml").string()};

}  // namespace CliTest
