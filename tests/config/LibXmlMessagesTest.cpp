// libxml2 prints what it reports on standard error unless told otherwise, a failed allocation
// among it ("encoding error : Memory allocation failed"); the library points every report at a
// handler of its own, so a read whose allocations fail one by one prints nothing. Each read runs
// in a child process with standard error on a pipe and libxml2's allocator failing from its k-th
// call on; the parent reads what came out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/ConfigurationModel.h"
#include "config/ConfigurationReader.h"

using namespace QRVNativeInternal;

namespace {

long AllocationsLeft = 0;

bool Allowed() { return --AllocationsLeft >= 0; }
void* FailingMalloc(size_t size) { return Allowed() ? std::malloc(size) : nullptr; }
void* FailingRealloc(void* block, size_t size) { return Allowed() ? std::realloc(block, size) : nullptr; }
char* FailingStrdup(const char* text) { return Allowed() ? strdup(text) : nullptr; }

const char kDocument[] = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<Root><PropertyGroup><TargetFrameTimeInMilliseconds>16.6</TargetFrameTimeInMilliseconds></PropertyGroup>
<Profile Name="P"><ResultMapping><Result Name="Low" Bit="0"/></ResultMapping>
<Group Type="System"><Tests><Test Name="NumProcessors" Min="1" Passed="Low"/></Tests></Group></Profile></Root>)";

// What a read prints on standard error when libxml2's allocations fail from the `allowed`-th on.
std::string PrintedWhenAllocationsFailAfter(long allowed, int& status) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        AllocationsLeft = allowed;
        xmlMemSetup(std::free, FailingMalloc, FailingRealloc, FailingStrdup);
        ConfigurationModel model;
        (void)ReadConfigurationDocument(model, reinterpret_cast<const uint8_t*>(kDocument), sizeof(kDocument) - 1);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string printed;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, size_t(n));
    close(pipeEnds[0]);
    waitpid(child, &status, 0);
    return printed;
}

TEST(LibXmlMessages, AReadWhoseAllocationsFailPrintsNothing) {
    int status = 0;
    int finished = 0;
    for (long allowed = 0; allowed < 400; ++allowed) {
        const std::string printed = PrintedWhenAllocationsFailAfter(allowed, status);
        EXPECT_EQ(printed.find("error :"), std::string::npos) << "allocation " << allowed << " failing: " << printed;
        EXPECT_EQ(printed.find("Memory allocation failed"), std::string::npos) << printed;
        finished += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_GT(finished, 0);
}

}  // namespace
