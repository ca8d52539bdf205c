// How long a configuration of a few MB takes to read (ReadConfigurationDocument, the reading
// alone, no discovery), for four shapes of about 4 MB: many ordinary profiles; elements that each
// carry the most attributes the reader takes (256); one element of 100,000 attributes, and a
// profile whose content is 4 MiB of `&` (a reference that never ends in `;`), both of which the
// reader refuses where they stand. Median of the rounds.
// Usage: qrv_bench_config [ROUNDS]   (default 5)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

#include "config/ConfigurationModel.h"
#include "config/ConfigurationReader.h"

using namespace QRVNativeInternal;

namespace {

std::string Profiles(size_t bytes) {
    std::string document = "<Root>";
    for (size_t i = 0; document.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        document += "<Profile Name=\"P" + n + "\"><ResultMapping ResultOperation=\"And\"><Result Name=\"Low\" Bit=\"0\"/>"
                    "<Result Name=\"High\" Bit=\"1\"/></ResultMapping><Group Type=\"D3DAdapter\"><Tests>"
                    "<Test Name=\"PixelFillRate\" Min=\"1G\" Max=\"10G\" Passed=\"High\" Failed=\"Low\"/>"
                    "<Region Start=\"2G\" End=\"3G\" Passed=\"Low\"/></Tests></Group></Profile>";
    }
    return document + "</Root>";
}

std::string Attributes(size_t perElement, size_t bytes) {
    std::string document = "<Root>";
    do {
        document += "<E";
        for (size_t i = 0; i < perElement; ++i) document += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        document += "/>";
    } while (document.size() < bytes);
    return document + "</Root>";
}

std::string Ampersands(size_t bytes) {
    return "<Configuration><Profile Name=\"P\">" + std::string(bytes, '&') + "</Profile></Configuration>";
}

void Time(const char* label, const std::string& document, int rounds) {
    std::vector<double> seconds;
    HRESULT hr = S_OK;
    for (int round = 0; round < rounds; ++round) {
        ConfigurationModel model;
        const auto start = std::chrono::steady_clock::now();
        hr = ReadConfigurationDocument(model, reinterpret_cast<const uint8_t*>(document.data()),
                                       static_cast<uint32_t>(document.size()));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%-44s %5.2f MB  %8.1f ms (median of %d, %.1f-%.1f)  status 0x%08x\n", label, document.size() / 1e6,
                seconds[seconds.size() / 2] * 1e3, rounds, seconds.front() * 1e3, seconds.back() * 1e3,
                static_cast<unsigned>(hr));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    constexpr size_t kBytes = 4000000;
    Time("ordinary profiles", Profiles(kBytes), rounds);
    Time("elements of 256 attributes (the most taken)", Attributes(256, kBytes), rounds);
    Time("one element of 100,000 attributes (refused)", Attributes(100000, 1), rounds);
    Time("4 MiB of '&' in a profile (refused)", Ampersands(size_t{4} << 20), rounds);
    return 0;
}
