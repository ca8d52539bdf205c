// The report as Markdown: the result, the context as a list, one table per group pass.
#include "export/MarkdownReport.h"

#include "text/TextUtil.h"

namespace QorvaneCli {

// Table cells and list items: no line breaks, and nothing the renderer would take as markup.
std::string MarkdownCell(std::string_view raw) {
    // Escapes character by character: "a|b" becomes "a\|b", so it cannot start a new cell, and
    // "\r\n" becomes two spaces, because each of the two characters is replaced by one.
    std::string out;
    for (char c : ValidUtf8(raw)) {
        switch (c) {
            case '\n':
            case '\r': out += ' '; break;
            case '|': out += "\\|"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '\\':
            case '`':
            case '*':
            case '_':
            case '[':
            case ']':
                out += '\\';
                out += c;
                break;
            default: out += c;
        }
    }
    return out;
}

std::string ReportAsMarkdown(const Report& report, const ScannedProfile* configured, const RunFacts& facts,
                             const RunContext* context, const JudgedSeries* series) {
    std::string out;
    if (report.Profiles.empty()) out += "# Qorvane report\n\nThe report holds no profile run.\n";
    // This first pass writes just the headings and results, so that the judged result and the
    // context stand above the tables, which the second loop over the same profiles adds.
    for (const ReportProfile& profile : report.Profiles) {
        out += "# Qorvane report: profile " + MarkdownCell(profile.Name) + "\n\n";
        out += "Result: **" + MarkdownCell(profile.Result) + "**, measured " + MarkdownCell(report.Date) + "\n\n";
    }
    // Shown only for a real repeat: a judged result over a single report is left out here, though
    // ReportAsJson writes it.
    if (series && series->Judged && series->Reports.size() > 1)
        out += "Judged result: **" + MarkdownCell(JudgedText(*series->Judged)) + "** (the most frequent over the runs; a tie goes to "
               "the lower level)\n\n";
    if (context) {
        for (const auto& [label, value] : ContextLines(*context)) out += "- " + MarkdownCell(label) + ": " + MarkdownCell(value) + "\n";
        for (const std::string& warning : ContextWarnings(*context)) out += "- **Warning**: " + MarkdownCell(warning) + "\n";
        // The blank line ends the list, so that what follows is not taken as part of its last
        // item.
        out += "\n";
    }
    for (const ReportProfile& profile : report.Profiles) {
        const ProfileFinding finding = ExplainProfile(profile, configured, facts);
        for (size_t g = 0; g < profile.Groups.size(); ++g) {
            const ReportGroup& group = profile.Groups[g];
            // Findings are matched by position and may be fewer than the groups; a null pointer
            // then leaves out the explanation line and the test findings.
            const GroupFinding* groupFinding = g < finding.Groups.size() ? &finding.Groups[g] : nullptr;
            // An empty Id marks a pass that belongs to no adapter, shown as "host"; otherwise the
            // adapter's description follows its id when there is one.
            out += "## " + MarkdownCell(group.Type) + " (" +
                   (group.Id.empty() ? std::string("host")
                                     : "adapter " + MarkdownCell(group.Id) + (group.Description.empty() ? "" : ": " + MarkdownCell(group.Description))) +
                   "): " + MarkdownCell(group.Result) + "\n\n";
            if (groupFinding && !groupFinding->Line.empty()) out += MarkdownCell(groupFinding->Line) + "\n\n";
            if (group.Tests.empty()) {
                out += "No tests ran in this pass.\n\n";
                continue;
            }
            // Six columns, and the row built below must keep the same number and order. "---:"
            // aligns the figures to the right.
            out += "| Test | Value | Verdict | Score | Duration (s) | Note |\n|---|---:|---|---:|---:|---|\n";
            for (size_t t = 0; t < group.Tests.size(); ++t) {
                const ReportTest& test = group.Tests[t];
                const TestFinding* testFinding = groupFinding && t < groupFinding->Tests.size() ? &groupFinding->Tests[t] : nullptr;
                // The same fallback as in TestJson: without a finding, the test itself tells
                // whether its output check failed.
                const bool failed = testFinding ? testFinding->Status == TestStatus::OutputCheckFailed : IsFailedOutputCheck(test);
                // A failed check hides the measured value. Otherwise the text with its unit is
                // preferred, and the bare RawResult stands in when that text is empty.
                const std::string value = failed ? std::string("output check failed")
                                                 : (test.TextRawResult.empty() ? test.RawResult : SpacedQuantity(test.TextRawResult));
                const bool reported = testFinding && testFinding->Status == TestStatus::Reported;
                std::string note = reported ? "reported, not judged" : "";
                // The separator appears only between two parts: a reported test with a description
                // reads "reported, not judged; " and then the description, a judged one the
                // description alone.
                if (!test.Description.empty()) note += (note.empty() ? "" : "; ") + test.Description;
                out += "| " + MarkdownCell(test.Name) + " | " + MarkdownCell(value) + " | " +
                       MarkdownCell(reported ? "reported" : test.Result) + " | " + MarkdownCell(test.Score) + " | " +
                       MarkdownCell(test.Duration) + " | " + MarkdownCell(note) + " |\n";
            }
            // Ends the table; the next heading or list must not follow a row directly.
            out += "\n";
        }
    }
    // Without margins the whole section is left out, heading included.
    if (series && !series->Margins.empty()) {
        out += "## Verdict margins\n\n";
        for (const Margin& margin : series->Margins)
            out += "- " + MarkdownCell(margin.Name) + " " + MarkdownCell(ReadableValue(margin.Name, margin.UnitKind, margin.Value)) + ": " +
                   MarkdownCell(MarginText(margin)) + "\n";
        out += "\n";
    }
    return out;
}

}  // namespace QorvaneCli
