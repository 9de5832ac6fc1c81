// SPDX-License-Identifier: MIT
#include "plan/plan_file.h"

#include <filesystem>
#include <optional>

#include "output/json_text.h"
#include "plan/json_tree.h"
#include "plan/scenario_input.h"

namespace {

// Turns a plan into JSON text and back, and converts file paths between a run's view and the
// plan's folder. Writing goes through PlanFileText, which builds every file entry with InputText.
// Reading goes from ReadPlanFile, which caps the size, to ParsePlanFile, which builds a JSON tree
// and checks it member by member with TPlanReader, stopping at the first problem. PlanPath and
// ResolvedPlanPath are the two directions of one rule: relative to the plan's folder, absolute, or
// standard input unchanged.
constexpr const char* PlanFormat = "halvorne-batch plan";

std::string InputText(const TPlanInput& input) {
    return "{\"name\": " + JsonString(input.Name) + ", \"path\": " + JsonString(input.Path) +
           ", \"sha256\": " + JsonString(input.Sha256) + "}";
}

// An option's value as it stands under its name: one value alone, more as a list.
std::string OptionValueText(const TPlanOption& o) {
    std::vector<std::string> items;
    if (o.Kind == TPlanOption::TKind::Flag) return "true";
    if (o.Kind == TPlanOption::TKind::Text)
        for (const std::string& v : o.Values) items.push_back(JsonString(v));
    else
        for (const TPlanInput& i : o.Inputs) items.push_back(InputText(i));
    // A single item is written bare and Option reads it back as a list of one, so both spellings
    // give the same plan. No items at all would give "[]", which Option refuses.
    if (items.size() == 1) return items.front();
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

// What a plan's values must be, each problem with the line it concerns.
class TPlanReader {
public:
    TProblem Fail(const TJsonValue& at, const std::string& key, const std::string& what) const {
        return {key + ": " + what, at.Line};
    }
    // The result points into the parsed tree, so it must not outlive that tree. A missing member
    // has no line of its own, so the problem carries the line of the enclosing object.
    TExpected<const TJsonValue*> Member(const TJsonValue& object, const std::string& path, const char* key) const {
        const TJsonValue* v = object.Find(key);
        if (!v) return Fail(object, path.empty() ? key : path + "." + key, "missing");
        return v;
    }
    TExpected<std::string> Text(const TJsonValue& object, const std::string& path, const char* key) const {
        const TExpected<const TJsonValue*> v = Member(object, path, key);
        if (!v) return v.Problem();
        if ((*v)->Kind != TJsonValue::TKind::String)
            return Fail(**v, path.empty() ? key : path + "." + key, "needs a text, not " + JsonKindName(**v));
        return (*v)->Text;
    }
    TExpected<TPlanInput> Input(const TJsonValue& v, const std::string& key) const {
        if (v.Kind != TJsonValue::TKind::Object)
            return Fail(v, key, "needs an object of \"name\", \"path\" and \"sha256\", not " + JsonKindName(v));
        // Unknown keys are looked for before missing ones, so a misspelt "sha265" is reported by
        // that name and at its own line, not as a missing "sha256". Keys and Items run in
        // parallel: Items[i] is the value of Keys[i].
        for (size_t i = 0; i < v.Keys.size(); ++i)
            if (v.Keys[i] != "name" && v.Keys[i] != "path" && v.Keys[i] != "sha256")
                return Fail(v.Items[i], key + "." + v.Keys[i],
                            "unknown key (a file has \"name\", \"path\" and \"sha256\")");
        TPlanInput input;
        // Pairs each key with the field it fills, so all three get the same presence and type
        // check.
        for (const auto& [field, member] :
             {std::pair{"name", &input.Name}, std::pair{"path", &input.Path}, std::pair{"sha256", &input.Sha256}}) {
            TExpected<std::string> text = Text(v, key, field);
            if (!text) return text.Problem();
            *member = std::move(*text);
        }
        // Find cannot give null here or below, because the loop above has already returned if a
        // key was missing.
        if (input.Path.empty()) return Fail(*v.Find("path"), key + ".path", "needs a file's path");
        // Only the form of the digest is checked; the file it belongs to is not opened here.
        // Upper-case digits are refused, so one digest has one spelling.
        if (input.Sha256.size() != 64 || input.Sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
            return Fail(*v.Find("sha256"), key + ".sha256",
                        "needs the 64 lower-case hexadecimal digits sha256sum prints");
        return input;
    }
    // One value of a text option: a text, or a number as written.
    TExpected<std::string> OptionText(const TJsonValue& v, const std::string& key) const {
        // Both kinds hand on their text, so 42 and "42" give the same value. Everything else
        // fails, including an object, a list or true inside a list of texts.
        if (v.Kind == TJsonValue::TKind::String || v.Kind == TJsonValue::TKind::Number) return v.Text;
        return Fail(v, key, "needs a text, a number, an object of a file, true or a list, not " + JsonKindName(v));
    }
    // Nothing for an option given as false, which stands for one not given.
    TExpected<std::optional<TPlanOption>> Option(const std::string& name, const TJsonValue& v) const {
        const std::string key = "options." + name;
        TPlanOption o;
        o.Name = "--" + name;
        o.Line = v.Line;
        if (v.Kind == TJsonValue::TKind::Bool) {
            // An empty optional is a success without an option, distinct from a problem;
            // ParsePlanFile then adds nothing to the plan.
            if (!v.Flag) return std::optional<TPlanOption>();
            o.Kind = TPlanOption::TKind::Flag;
            return std::optional<TPlanOption>(std::move(o));
        }
        const bool list = v.Kind == TJsonValue::TKind::Array;
        const size_t count = list ? v.Items.size() : 1;
        // Lets the loop below treat a lone value as a list of one.
        const auto value = [&](size_t i) -> const TJsonValue& { return list ? v.Items[i] : v; };
        if (count == 0) return Fail(v, key, "an empty list: an option not given is left out");
        // The first value decides the kind for the whole list. A mixed list therefore fails at the
        // first value that differs: a text among files in Input, a file among texts in OptionText.
        o.Kind = value(0).Kind == TJsonValue::TKind::Object ? TPlanOption::TKind::Input : TPlanOption::TKind::Text;
        for (size_t i = 0; i < count; ++i) {
            // Messages name the element within a list, such as "options.vary[1]" for the second
            // value, and plain "options.seed" for a lone one.
            const std::string itemKey = list ? key + "[" + std::to_string(i) + "]" : key;
            if (o.Kind == TPlanOption::TKind::Input) {
                TExpected<TPlanInput> input = Input(value(i), itemKey);
                if (!input) return input.Problem();
                o.Inputs.push_back(std::move(*input));
            } else {
                TExpected<std::string> text = OptionText(value(i), itemKey);
                if (!text) return text.Problem();
                o.Values.push_back(std::move(*text));
            }
        }
        return std::optional<TPlanOption>(std::move(o));
    }
};

bool IsStandardInput(const std::string& name) { return name == "-" || name == "/dev/stdin"; }

}  // namespace

std::string PlanFileText(const TPlanFile& plan) {
    std::string out = "{\n";
    out += "  \"format\": \"" + std::string(PlanFormat) + "\",\n";
    out += "  \"format_version\": " + std::to_string(plan.FormatVersion) + ",\n";
    out += "  \"program_version\": " + JsonString(plan.ProgramVersion) + ",\n";
    out += "  \"scenario\": " + InputText(plan.Scenario) + ",\n";
    out += "  \"options\": {";
    for (size_t i = 0; i < plan.Options.size(); ++i) {
        const TPlanOption& o = plan.Options[i];
        // The dashes are dropped here and put back by Option, so "--seed" is stored as "seed" and
        // read as "--seed" again.
        const std::string key = o.Name.starts_with("--") ? o.Name.substr(2) : o.Name;
        out += (i ? ",\n    " : "\n    ") + JsonString(key) + ": " + OptionValueText(o);
    }
    // With no options the brace closes on the same line, giving "{}"; otherwise it goes on a line
    // of its own after the last option.
    out += plan.Options.empty() ? "}\n" : "\n  }\n";
    return out + "}\n";
}

TExpected<TPlanFile> ParsePlanFile(std::string_view bytes) {
    if (bytes.empty()) return TProblem{"empty: a plan is a JSON object (see --save-plan)", 0};
    TExpected<TJsonValue> tree = ParseJsonTree(bytes);
    if (!tree) return tree.Problem();
    const TJsonValue& root = *tree;
    const TPlanReader r;
    // The format is checked before anything else, so some other JSON file is called no plan
    // instead of being faulted for its first unknown key.
    const TJsonValue* format = root.Kind == TJsonValue::TKind::Object ? root.Find("format") : nullptr;
    if (!format || format->Kind != TJsonValue::TKind::String || format->Text != PlanFormat)
        return TProblem{"not a halvorne-batch plan (it has no \"format\": \"" + std::string(PlanFormat) + "\")",
                        format ? format->Line : root.Line};
    TPlanFile plan;
    // A key added to the format must be added to this list too, or plans that have it are refused.
    for (size_t i = 0; i < root.Keys.size(); ++i) {
        const std::string& key = root.Keys[i];
        if (key != "format" && key != "format_version" && key != "program_version" && key != "scenario" &&
            key != "options" && key != "comment")
            return r.Fail(root.Items[i], key,
                          "unknown key (a plan has format, format_version, program_version, "
                          "scenario, options and comment)");
    }
    const TExpected<const TJsonValue*> version = r.Member(root, "", "format_version");
    if (!version) return version.Problem();
    long long number = 0;
    // Accepts whole numbers from 1 up to PlanFormatVersion, so raising that constant also keeps
    // the older versions readable.
    if (!(*version)->IsWhole(1, PlanFormatVersion, number))
        return r.Fail(**version, "format_version", "this program reads version " + std::to_string(PlanFormatVersion));
    plan.FormatVersion = static_cast<int>(number);
    TExpected<std::string> programVersion = r.Text(root, "", "program_version");
    if (!programVersion) return programVersion.Problem();
    plan.ProgramVersion = std::move(*programVersion);
    // A comment may be left out, but must be a text when present. It is not kept in the plan, so
    // PlanFileText does not write it back.
    if (const TJsonValue* comment = root.Find("comment"); comment && comment->Kind != TJsonValue::TKind::String)
        return r.Fail(*comment, "comment", "needs a text, not " + JsonKindName(*comment));

    const TExpected<const TJsonValue*> scenario = r.Member(root, "", "scenario");
    if (!scenario) return scenario.Problem();
    TExpected<TPlanInput> input = r.Input(**scenario, "scenario");
    if (!input) return input.Problem();
    plan.Scenario = std::move(*input);

    const TExpected<const TJsonValue*> options = r.Member(root, "", "options");
    if (!options) return options.Problem();
    if ((*options)->Kind != TJsonValue::TKind::Object)
        return r.Fail(**options, "options", "needs an object of the options, not " + JsonKindName(**options));
    for (size_t i = 0; i < (*options)->Keys.size(); ++i) {
        const std::string& name = (*options)->Keys[i];
        const TJsonValue& value = (*options)->Items[i];
        // Option puts "--" in front of the name, so a key written as "--seed" would become
        // "----seed".
        if (name.empty() || name.starts_with("-"))
            return r.Fail(value, "options", "\"" + name + "\" is no option's name (\"seed\" stands for --seed)");
        TExpected<std::optional<TPlanOption>> option = r.Option(name, value);
        if (!option) return option.Problem();
        if (*option) plan.Options.push_back(std::move(**option));
    }
    return plan;
}

TExpected<TPlanFile> ReadPlanFile(const std::string& name) {
    // Asks for one byte more than allowed: a result longer than MaxPlanBytes proves the file too
    // large without reading the rest of it.
    TExpected<std::string> bytes = ReadFileBytes(name, MaxPlanBytes + 1, false);
    if (!bytes) return TProblem{bytes.Problem().Message};
    if (bytes->size() > MaxPlanBytes)
        return TProblem{"larger than the " + std::to_string(MaxPlanBytes) + " bytes a plan may have"};
    return ParsePlanFile(*bytes);
}

std::string PlanPath(const std::string& file, const std::string& planFile) {
    namespace fs = std::filesystem;
    // Without this, "-" would be made into the path of a file of that name in the current folder.
    if (IsStandardInput(file)) return file;
    std::error_code error;
    const fs::path target = fs::absolute(file, error).lexically_normal();
    const fs::path folder = fs::absolute(planFile, error).lexically_normal().parent_path();
    if (error) return file;
    const fs::path relative = target.lexically_relative(folder);
    // A path that has to climb out of the plan's folder begins with "..", and is recorded as
    // absolute instead. For a plan /a/plans/p.json, /a/plans/x/s.Sim becomes "x/s.Sim", while
    // /a/s.Sim stays "/a/s.Sim".
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
    return target.string();
}

std::string ResolvedPlanPath(const std::string& path, const std::string& planFile) {
    namespace fs = std::filesystem;
    // Relative paths are taken from the plan's folder, not the current one: "s.Sim" in
    // plans/p.json means "plans/s.Sim".
    if (IsStandardInput(path) || fs::path(path).is_absolute()) return path;
    const fs::path folder = fs::path(planFile).parent_path();
    return folder.empty() ? path : (folder / path).string();
}
