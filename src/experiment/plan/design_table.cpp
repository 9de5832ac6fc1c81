// SPDX-License-Identifier: MIT
#include "plan/design_table.h"

#include "plan/experiment_plan.h"
#include "plan/scenario_input.h"
#include "sha256.h"

namespace {

// Turns a design table, comma-separated text with a header of names and a row for each point, into
// columns of override values. ReadDesignTable loads the bytes under a size limit, ParseDesignTable
// cuts them into lines, LineFields splits each line, and HeaderColumns settles the names before a
// row is read. Values are stored by column, and a row adds one value to each column, so one index
// across the columns is one point. The first problem found ends the work and is returned in place
// of the table.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The fields of one line, or what is wrong with it.
TExpected<std::vector<std::string>> LineFields(std::string_view line, int lineNumber) {
    std::vector<std::string> fields;
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < line.size() && IsBlank(line[at])) ++at;
    };
    // A comma always leads to one more pass, so "1," gives two fields, the second empty.
    for (;;) {
        skipBlanks();
        std::string field;
        if (at < line.size() && line[at] == '"') {
            // A doubled quote stands for one quote: "a""b" reads as a"b. Blanks and commas inside
            // the quotes are kept. The caller has already split at line feeds, so a quoted field
            // cannot run on to the next line.
            for (++at;; ++at) {
                if (at == line.size())
                    return TProblem{
                        "field " + std::to_string(fields.size() + 1) + " opens a quote that this line does not close",
                        lineNumber};
                if (line[at] != '"') {
                    field += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == '"') {
                    field += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
            skipBlanks();
            // Both branches must leave `at` on a comma or at the end of the line, since the code
            // after them steps over one character unchecked.
            if (at < line.size() && line[at] != ',')
                return TProblem{"field " + std::to_string(fields.size() + 1) + " goes on after its closing quote",
                                lineNumber};
        } else {
            const size_t comma = line.find(',', at);
            const size_t end = comma == std::string_view::npos ? line.size() : comma;
            // Leading blanks are already skipped, so only trailing ones are trimmed here. A quote
            // after the first character is ordinary text.
            size_t last = end;
            while (last > at && IsBlank(line[last - 1])) --last;
            field.assign(line.substr(at, last - at));
            at = end;
        }
        fields.push_back(std::move(field));
        if (at == line.size()) return fields;
        ++at;  // past the comma
    }
}

// The header's names, each once.
TExpected<std::vector<TOverride>> HeaderColumns(const std::vector<std::string>& names, const std::string& fileName) {
    std::vector<TOverride> columns;
    for (size_t c = 0; c < names.size(); ++c) {
        const std::string column = "column " + std::to_string(c + 1);
        if (names[c].empty()) return TProblem{column + " of the header has no name", 1};
        const std::optional<TOverrideName> name = FindOverrideName(names[c]);
        if (!name)
            return TProblem{column + " of the header: unknown name '" + names[c] + "' (" + KnownOverrideNames() + ")",
                            1};
        // Compares canonical names, not the text as written, so two spellings that resolve to one
        // name also clash.
        for (size_t before = 0; before < columns.size(); ++before)
            if (columns[before].Name.Canonical == name->Canonical)
                return TProblem{name->Canonical + " is named twice in the header (columns " +
                                    std::to_string(before + 1) + " and " + std::to_string(c + 1) + ")",
                                1};
        TOverride o;
        o.Varied = true;
        o.Name = *name;
        o.FromFile = fileName;
        columns.push_back(std::move(o));
    }
    return columns;
}

}  // namespace

// Works on the bytes alone: `fileName` is only recorded, in the table and in each column, and the
// hash is left to ReadDesignTable.
TExpected<TDesignTable> ParseDesignTable(const std::string& fileName, std::string_view bytes) {
    // A UTF-8 byte order mark would otherwise become part of the first column's name.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (bytes.empty()) return TProblem{"empty: a design table is a header of names and a row for each point", 1};
    TDesignTable table;
    table.FileName = fileName;
    int lineNumber = 0;
    for (size_t start = 0; start < bytes.size();) {
        ++lineNumber;
        const size_t lf = bytes.find('\n', start);
        const size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        std::string_view line = bytes.substr(start, end - start);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        // A final line feed puts `start` at the end and stops the loop, so "a\n1\n" is two lines,
        // not three with an empty last one.
        start = lf == std::string_view::npos ? bytes.size() : lf + 1;

        if (line.find_first_not_of(" \t") == std::string_view::npos)
            return TProblem{lineNumber == 1 ? "an empty header: it names the values of the points"
                                            : "an empty line: every line after the header is a point",
                            lineNumber};
        TExpected<std::vector<std::string>> fields = LineFields(line, lineNumber);
        if (!fields) return fields.Problem();
        if (lineNumber == 1) {
            TExpected<std::vector<TOverride>> columns = HeaderColumns(*fields, fileName);
            if (!columns) return columns.Problem();
            table.Columns = std::move(*columns);
            continue;
        }
        // Checked before a value is stored, which keeps the columns equally long.
        if (fields->size() != table.Columns.size())
            return TProblem{std::to_string(fields->size()) + (fields->size() == 1 ? " value" : " values") +
                                ", but the header names " + std::to_string(table.Columns.size()),
                            lineNumber};
        // Tested before the row is added, so exactly MaxPoints rows are accepted.
        if (table.Rows() == MaxPoints)
            return TProblem{"more than the " + std::to_string(MaxPoints) + " points a plan may have", lineNumber};
        for (size_t c = 0; c < fields->size(); ++c) {
            TOverride& column = table.Columns[c];
            std::optional<TOverrideValue> value = ParseOverrideValue(column.Name, (*fields)[c]);
            if (!value)
                return TProblem{column.Name.Canonical + " needs " + OverrideValueWanted(column.Name) + ", not '" +
                                    (*fields)[c] + "'",
                                lineNumber};
            column.Values.push_back(std::move(*value));
            column.FromLines.push_back(lineNumber);
        }
    }
    if (table.Rows() == 0) return TProblem{"no points: the header is followed by no row", 1};
    return table;
}

TExpected<TDesignTable> ReadDesignTable(const std::string& fileName) {
    // Asks for one byte more than allowed, so that a file of exactly the limit can be told from a
    // larger one.
    TExpected<std::string> bytes = ReadFileBytes(fileName, MaxDesignTableBytes + 1, false);
    if (!bytes) return TProblem{bytes.Problem().Message};
    if (bytes->size() > MaxDesignTableBytes)
        return TProblem{"larger than the " + std::to_string(MaxDesignTableBytes) + " bytes a design table may have"};
    TExpected<TDesignTable> table = ParseDesignTable(fileName, *bytes);
    if (!table) return table.Problem();
    // Hashes the bytes as read, including a byte order mark and carriage returns that the parser
    // drops, so files with equal points can differ here.
    table->Sha256 = Sha256Hex(*bytes);
    return table;
}
