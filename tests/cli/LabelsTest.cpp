// Who measured: the host name and the --label KEY=VALUE pairs in every output the command renders
// itself, read back from saved JSON, and refused when malformed; the library's XML report and raw
// values stay without them.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "TestSupport.h"

using namespace CliTest;

namespace {

std::string ThisHostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

class Labels : public ::testing::Test {
protected:
    void SetUp() override { CommandCopy = CopyOfCommand(Work.Path()); }
    CommandResult Run(std::vector<std::string> arguments) {
        arguments.push_back(Fixture("Profiles.xml").string());
        return RunCommand(CommandCopy.string(), arguments, Work.Path(),
                          {{"QRV_LIBRARY", QRV_FAKE_LIBRARY}, {"QRV_FAKE_LOG", (Work.Path() / "documents.log").string()}});
    }
    std::filesystem::path At(const std::string& name) const { return Work.Path() / name; }

    TempDirectory Work;
    std::filesystem::path CommandCopy;
};

}  // namespace

TEST_F(Labels, HostNameAndLabelsInEveryRenderedOutput) {
    const std::string host = ThisHostName();
    ASSERT_FALSE(host.empty());
    // Not --quiet: with outputs asked for, it would leave out the summary this reads.
    const CommandResult result =
        Run({"--label", "rack=r1", "--label=owner=QA lab & \"3\"", "--json", At("run.json").string(), "--csv",
             At("run.csv").string(), "--markdown", At("run.md").string(), "--html", At("run.html").string(), "--report",
             At("run.xml").string(), "--raw", At("run.raw").string()});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;

    // Text: one line before the machine says who measured.
    EXPECT_NE(result.Out.find("Host: " + host + " (rack=r1, owner=QA lab & \"3\")\n"), std::string::npos) << result.Out;

    const nlohmann::json json = nlohmann::json::parse(ReadFile(At("run.json")));
    EXPECT_EQ(json["context"]["hostName"], host);
    EXPECT_EQ(json["context"]["labels"], (nlohmann::json{{"rack", "r1"}, {"owner", "QA lab & \"3\""}}));
    // Labels keep the order they were given in (the parsed object sorts its keys: read the text).
    const std::string text = ReadFile(At("run.json"));
    EXPECT_LT(text.find("\"rack\""), text.find("\"owner\""));

    const std::string csv = ReadFile(At("run.csv"));
    EXPECT_NE(csv.find("\n# host: " + host + "\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n# label rack: r1\n# label owner: QA lab & \"3\"\n"), std::string::npos) << csv;

    const std::string markdown = ReadFile(At("run.md"));
    EXPECT_NE(markdown.find("\n- host: " + host + "\n"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("\n- label rack: r1\n- label owner: QA lab &amp; \"3\"\n"), std::string::npos) << markdown;

    const std::string page = ReadFile(At("run.html"));
    EXPECT_NE(page.find("<th>host</th><td>" + host + "</td>"), std::string::npos);
    EXPECT_NE(page.find("<th>label owner</th><td>QA lab &amp; &quot;3&quot;</td>"), std::string::npos);
    EXPECT_NE(page.find(host), std::string::npos);

    // The library's outputs are its own: nothing of the labels or the host name is added.
    for (const char* name : {"run.xml", "run.raw"}) {
        const std::string bytes = ReadFile(At(name));
        EXPECT_EQ(bytes.find("QA lab"), std::string::npos) << name;
        EXPECT_EQ(bytes.find("rack"), std::string::npos) << name;
    }

    // A saved JSON rendered again keeps who measured it.
    const CommandResult again = RunCommand(Command, {"--from", At("run.json").string(), "--markdown", "-"}, Work.Path());
    ASSERT_EQ(again.ExitStatus, 0) << again.Err;
    EXPECT_NE(again.Out.find("\n- host: " + host + "\n- label rack: r1\n"), std::string::npos) << again.Out;
}

// A key is a short identifier; a value is printable text; each key once.
TEST_F(Labels, MalformedLabelsAreUsageErrors) {
    struct Case {
        std::vector<std::string> Labels;
        std::string Message;
    };
    const Case cases[] = {
        {{"rack"}, "--label 'rack' is not KEY=VALUE"},
        {{"=r1"}, "is not KEY=VALUE"},
        {{"1rack=r1"}, "key '1rack' is not"},
        {{"ra ck=r1"}, "key 'ra ck' is not"},
        {{std::string(33, 'k') + "=v"}, "is not"},
        {{"rack="}, "label rack has no value"},
        {{"rack=r\t1"}, "label rack: the value is not printable text"},
        {{"rack=r\n1"}, "the value is not printable text"},
        {{"rack=\xff"}, "the value is not printable text"},
        {{"rack=" + std::string(201, 'v')}, "longer than 200"},
        {{"rack=r1", "rack=r2"}, "label rack is given twice"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        for (const std::string& label : c.Labels) arguments.insert(arguments.end(), {"--label", label});
        ExpectErrorLine(Run(arguments), 2, c.Message, c.Labels.front());
    }
    // Identifiers with dots, dashes and underscores, and any printable value, are labels.
    const CommandResult fine = Run({"--label", "site.room-2_b=Caf\xc3\xa9 (2nd floor)", "--json", "-", "--quiet"});
    ASSERT_EQ(fine.ExitStatus, 0) << fine.Err;
    EXPECT_NE(fine.Out.find("\"site.room-2_b\": \"Caf\xc3\xa9 (2nd floor)\""), std::string::npos) << fine.Out;
    // A saved report says who measured it; --from does not relabel it.
    ExpectErrorLine(RunCommand(Command, {"--from", Fixture("Profiles.xml").string(), "--json", "-", "--label", "a=b"}, Work.Path()),
                    2, "--label", "--from");
}
