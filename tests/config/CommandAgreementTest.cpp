// qorvane-profile reads a configuration itself (to list profiles and explain a run) before and
// beside the library; both read it with the same XML reader. Here every document of the reader's
// suites and every fuzz input gets one answer from both: accepted or refused (with the same
// status), and the same profile names.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConfigurationDocuments.h"
#include "read/ConfigurationScan.h"
#include "ConfigurationTestSupport.h"
#include "support/Wine.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

struct Reading {
    HRESULT Status = S_OK;
    std::vector<std::string> Profiles;

    bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& reading, std::ostream* out) {
    char status[16];
    std::snprintf(status, sizeof(status), "0x%08X", static_cast<uint32_t>(reading.Status));
    *out << status << " [";
    for (const std::string& name : reading.Profiles) *out << " \"" << name << '"';
    *out << " ]";
}

Reading ByLibrary(const std::string& bytes) {
    ConfigurationModel model;
    Reading reading{Read(model, bytes), {}};
    for (const ProfileSpec& profile : model.Profiles) reading.Profiles.push_back(ToUtf8(profile.Name));
    return reading;
}

Reading ByCommand(const std::string& bytes) {
    const QorvaneCli::ScannedConfiguration scan = QorvaneCli::ScanConfiguration(bytes);
    Reading reading{scan.Status, {}};
    for (const QorvaneCli::ScannedProfile& profile : scan.Profiles) reading.Profiles.push_back(profile.Name);
    return reading;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The configuration fuzzer's inputs are documents; the GPU-path fuzzer's carry one after their
// script (two bytes of length, the script), and those without one are left out.
std::vector<Documents::Labelled> FuzzInputs() {
    std::vector<Documents::Labelled> inputs;
    const std::filesystem::path root(QRV_FUZZ_INPUTS);
    for (const char* folder : {"seeds", "corpus", "gpu-seeds", "gpu-corpus", "gpu-found"}) {
        const bool gpu = std::string_view(folder).starts_with("gpu-");
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            if (!entry.is_regular_file()) continue;
            std::string bytes = FileBytes(entry.path());
            if (gpu) {
                if (bytes.size() < 2) continue;
                const size_t script = static_cast<unsigned char>(bytes[0]) | static_cast<size_t>(static_cast<unsigned char>(bytes[1])) << 8;
                if (bytes.size() <= 2 + script) continue;
                bytes.erase(0, 2 + script);
            }
            inputs.push_back({std::string(folder) + "/" + entry.path().filename().string(), std::move(bytes)});
        }
    }
    return inputs;
}

void ExpectAgreement(const std::vector<Documents::Labelled>& documents) {
    size_t refused = 0;
    for (const Documents::Labelled& document : documents) {
        const Reading library = ByLibrary(document.Bytes);
        EXPECT_EQ(ByCommand(document.Bytes), library) << document.Label;
        refused += FAILED(library.Status) ? 1 : 0;
    }
    std::printf("%zu documents, %zu of them refused\n", documents.size(), refused);
}

}  // namespace

TEST(CommandAgreement, OnEveryDocumentOfTheReaderSuites) { ExpectAgreement(Documents::All()); }

TEST(CommandAgreement, OnEveryFuzzInput) {
    // Wine's XmlLite ends the process on some of them (an assertion in its reader, for example on
    // gpu-corpus/54b3a420...), whoever reads them.
    if (RunningUnderWine()) GTEST_SKIP() << "wine's XmlLite aborts on some fuzz inputs";
    const std::vector<Documents::Labelled> inputs = FuzzInputs();
    ASSERT_FALSE(inputs.empty()) << "no fuzz inputs under " << QRV_FUZZ_INPUTS;
    ExpectAgreement(inputs);
}
