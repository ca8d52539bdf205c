// A comparison as an aligned text table, Markdown and JSON ("qorvane-compare").
#include "compare/CompareOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "export/JsonWriter.h"
#include "text/UnitText.h"

namespace QorvaneCli {

namespace {

constexpr const char* Dash = "\u2014";

size_t Width(const std::string& text) {
    size_t width = 0;
    for (unsigned char c : text) width += (c & 0xC0) != 0x80 ? 1 : 0;
    return width;
}

std::string Percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", fraction * 100);
    return text;
}

std::vector<std::vector<std::string>> Rows(const Comparison& comparison) {
    std::vector<std::vector<std::string>> rows;
    for (const ComparedTest& test : comparison.Tests)
        rows.push_back({test.Name, test.Group, MedianText(test.UnitKind, test.A), MedianText(test.UnitKind, test.B),
                        RatioText(test.Ratio), BasisText(test), OutcomeText(test), VerdictsText(test)});
    return rows;
}

const std::vector<std::string> Headings = {"Test", "Group", "A (median)", "B (median)", "B \u00f7 A", "Noise", "Change", "Verdict A \u2192 B"};

std::string SummaryLine(const ChangeSummary& summary) {
    const size_t changed = summary.Slower + summary.Faster + summary.NoDirection;
    std::string line = std::to_string(changed) + " of " + std::to_string(summary.Compared) + " compared tests changed";
    if (changed) line += ": " + ChangeCounts(summary);
    return line;
}

void WriteSide(JsonWriter& json, const char* name, const std::string& label, const std::string& profile,
               const std::string& result, const std::string& date, size_t runs) {
    json.Key(name);
    json.Open('{');
    json.Key("File");
    json.Text(label);
    json.Key("Profile");
    json.Text(profile);
    json.Key("Result");
    json.Text(result);
    json.Key("Date");
    json.Text(date);
    json.Key("Runs");
    json.Integer(static_cast<long long>(runs));
    json.Close('}');
}

void WriteFigures(JsonWriter& json, const char* name, const SideFigures& side) {
    json.Key(name);
    if (!side.Present) {
        json.Null();
        return;
    }
    json.Open('{');
    json.Key("Result");
    json.Text(side.Result);
    json.Key("Values");
    json.Open('[');
    for (double value : side.Values) json.Number(value);
    json.Close(']');
    json.Key("Median");
    json.Number(side.Values.empty() ? NAN : side.Median);
    json.Key("CoefficientOfVariation");
    json.Number(side.Values.size() > 1 ? side.Variation : NAN);
    json.Close('}');
}

void WriteSummary(JsonWriter& json, const ChangeSummary& summary) {
    json.Key("Compared");
    json.Integer(static_cast<long long>(summary.Compared));
    json.Key("Slower");
    json.Integer(static_cast<long long>(summary.Slower));
    json.Key("Faster");
    json.Integer(static_cast<long long>(summary.Faster));
    json.Key("NoDirection");
    json.Integer(static_cast<long long>(summary.NoDirection));
    json.Key("GeometricMean");
    json.Number(summary.GeometricMean);
    json.Key("SlowerGeometricMean");
    json.Number(summary.SlowerGeometricMean);
    json.Key("FasterGeometricMean");
    json.Number(summary.FasterGeometricMean);
}

}  // namespace

std::string MedianText(int unitKind, const SideFigures& side) {
    if (!side.Present || side.Values.empty()) return Dash;
    std::string text = FormatWithUnit(unitKind, side.Median);
    if (side.Values.size() > 1) text += " \u00b1" + (std::isnan(side.Variation) ? std::string("?") : Percent(side.Variation));
    return text;
}

std::string RatioText(double ratio) {
    if (!std::isfinite(ratio)) return Dash;
    char text[32];
    std::snprintf(text, sizeof text, ratio != 0 && (ratio < 0.001 || ratio >= 1000) ? "%.3g" : "%.3f", ratio);
    return text;
}

std::string BasisText(const ComparedTest& test) {
    if (test.Test == Basis::UTest) {
        char text[32];
        std::snprintf(text, sizeof text, test.P < 0.001 ? "p %.1e" : "p %.3f", test.P);
        return text;
    }
    if (test.Test == Basis::NoiseRule) return std::isnan(test.Threshold) ? "noise ?" : "noise " + Percent(test.Threshold);
    return "";
}

std::string OutcomeText(const ComparedTest& test) {
    std::string text = ChangeText(test.Outcome);
    if (!test.Note.empty()) text += ": " + test.Note;
    return text;
}

std::string VerdictsText(const ComparedTest& test) {
    const std::string a = test.A.Present ? test.A.Result : Dash, b = test.B.Present ? test.B.Result : Dash;
    return a == b ? a : a + " \u2192 " + b;
}

std::string SideText(const std::string& label, const std::string& profile, size_t runs, const std::string& date) {
    return label + " (profile \"" + profile + "\", " + std::to_string(runs) + (runs == 1 ? " run" : " runs") +
           (date.empty() ? "" : ", " + date) + ")";
}

std::string ComparisonAsText(const Comparison& comparison) {
    std::string out = "A: " + SideText(comparison.LabelA, comparison.ProfileA, comparison.RunsA, comparison.DateA) + "\n" +
                      "B: " + SideText(comparison.LabelB, comparison.ProfileB, comparison.RunsB, comparison.DateB) + "\n";
    for (const std::string& note : comparison.Notes) out += "Note: " + note + "\n";
    out += "\n";
    const auto rows = Rows(comparison);
    std::vector<size_t> widths;
    for (const std::string& heading : Headings) widths.push_back(Width(heading));
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t c = 0; c < cells.size(); ++c) {
            const bool right = c >= 2 && c <= 4;  // figures align on the right
            const std::string pad(widths[c] - Width(cells[c]), ' ');
            text += (c ? "  " : "") + (right ? pad + cells[c] : c + 1 < cells.size() ? cells[c] + pad : cells[c]);
        }
        return text + "\n";
    };
    out += line(Headings);
    for (const auto& row : rows) out += line(row);
    out += "\n";
    for (const ChangeSummary& group : comparison.Groups) out += group.Group + ": " + SummaryLine(group) + "\n";
    out += "Overall: " + OverallText(comparison) + "\n\n";
    out += DirectionText() + ".\n" + MethodText() + ".\n";
    return out;
}

std::string ComparisonAsMarkdown(const Comparison& comparison) {
    const auto cell = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '|' || c == '\\' || c == '*' || c == '_' || c == '`' || c == '<' || c == '[' || c == ']') out += '\\';
            out += c == '\n' ? ' ' : c;
        }
        return out;
    };
    std::string out = "# Comparison of two runs\n\n";
    out += "- A: " + cell(SideText(comparison.LabelA, comparison.ProfileA, comparison.RunsA, comparison.DateA)) + "\n";
    out += "- B: " + cell(SideText(comparison.LabelB, comparison.ProfileB, comparison.RunsB, comparison.DateB)) + "\n";
    for (const std::string& note : comparison.Notes) out += "- Note: " + cell(note) + "\n";
    out += "\n**" + cell(OverallText(comparison)) + "**\n\n|";
    for (const std::string& heading : Headings) {
        out += ' ';
        out += cell(heading);
        out += " |";
    }
    out += "\n|";
    for (size_t c = 0; c < Headings.size(); ++c) out += c >= 2 && c <= 4 ? " ---: |" : " --- |";
    out += "\n";
    const auto rows = Rows(comparison);
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        out += "|";
        for (size_t c = 0; c < row.size(); ++c) {
            const bool strong = c == 6 && Changed(comparison.Tests[r].Outcome);
            out += strong ? " **" : " ";
            out += cell(row[c]);
            out += strong ? "** |" : " |";
        }
        out += "\n";
    }
    out += "\n";
    for (const ChangeSummary& group : comparison.Groups) out += "- " + cell(group.Group) + ": " + cell(SummaryLine(group)) + "\n";
    // Appended piece by piece: gcc 12 (mingw) warns of an overlap in `"\n" + text` here that is not there.
    out += "\n";
    out += cell(DirectionText());
    out += ". ";
    out += cell(MethodText());
    out += ".\n";
    return out;
}

std::string ComparisonAsJson(const Comparison& comparison) {
    JsonWriter json;
    json.Open('{');
    json.Key("Format");
    json.Text("qorvane-compare");
    json.Key("Version");
    json.Integer(CompareJsonVersion);
    WriteSide(json, "A", comparison.LabelA, comparison.ProfileA, comparison.ResultA, comparison.DateA, comparison.RunsA);
    WriteSide(json, "B", comparison.LabelB, comparison.ProfileB, comparison.ResultB, comparison.DateB, comparison.RunsB);
    json.Key("Notes");
    json.Open('[');
    for (const std::string& note : comparison.Notes) json.Text(note);
    json.Close(']');
    json.Key("Method");
    json.Open('{');
    json.Key("Alpha");
    json.Number(CompareAlpha);
    json.Key("RunsForUTest");
    json.Integer(static_cast<long long>(RunsForUTest));
    json.Key("NoiseRuleFactor");
    json.Number(NoiseRuleFactor);
    json.Close('}');
    json.Key("Tests");
    json.Open('[');
    for (const ComparedTest& test : comparison.Tests) {
        json.Open('{');
        json.Key("Name");
        json.Text(test.Name);
        json.Key("Group");
        json.Text(test.Group);
        json.Key("GroupType");
        json.Text(test.GroupType);
        json.Key("UnitKind");
        json.Integer(std::max(0, test.UnitKind));
        json.Key("HigherIsBetter");
        json.Boolean(test.HigherIsBetter);
        WriteFigures(json, "A", test.A);
        WriteFigures(json, "B", test.B);
        const bool both = test.Outcome != Change::OnlyInA && test.Outcome != Change::OnlyInB && test.Outcome != Change::NotMeasured;
        json.Key("Ratio");
        json.Number(both ? test.Ratio : NAN);
        json.Key("SpeedRatio");
        json.Number(both ? test.SpeedRatio : NAN);
        json.Key("Basis");
        json.Text(test.Test == Basis::UTest ? "u-test" : test.Test == Basis::NoiseRule ? "noise rule" : "none");
        json.Key("P");
        json.Number(test.Test == Basis::UTest ? test.P : NAN);
        json.Key("U");
        json.Number(test.Test == Basis::UTest ? test.U : NAN);
        json.Key("PExact");
        if (test.Test == Basis::UTest) json.Boolean(test.PExact);
        else json.Null();
        json.Key("NoiseThreshold");
        json.Number(test.Test == Basis::NoiseRule ? test.Threshold : NAN);
        json.Key("Change");
        json.Text(ChangeText(test.Outcome));
        if (!test.Note.empty()) {
            json.Key("Note");
            json.Text(test.Note);
        }
        json.Close('}');
    }
    json.Close(']');
    json.Key("Groups");
    json.Open('[');
    for (const ChangeSummary& group : comparison.Groups) {
        json.Open('{');
        json.Key("Group");
        json.Text(group.Group);
        WriteSummary(json, group);
        json.Close('}');
    }
    json.Close(']');
    json.Key("Overall");
    json.Open('{');
    WriteSummary(json, comparison.Overall);
    json.Key("Summary");
    json.Text(OverallText(comparison));
    json.Close('}');
    json.Close('}');
    json.Out += '\n';
    return json.Out;
}

}  // namespace QorvaneCli
