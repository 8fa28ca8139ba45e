/*
 * Turns comma-separated text into rows of cells, and cell text into numbers. ParseTable cleans the
 * raw text, checks the header through hasColumn, then hands rows whose cell count fits the header
 * to onRow with their line number. Load passes such cells to SetField in order, while ParseInt and
 * ParseFloat return a number or throw FieldError. There is no quoting, so a comma always ends a
 * cell.
 */
#include "game/core/master_table.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "game/core/log.h"

namespace orv {

namespace {

std::string Describe(const std::string& table, int line, const std::string& column, const std::string& problem) {
  std::string m = table;
  if (line > 0) m += ", line " + std::to_string(line);
  // With a line number the column is shown even when empty, so an unnamed header column reads
  // `column ""`.
  if (line > 0 || !column.empty()) m += ", column \"" + column + "\"";
  m += ": " + problem;
  return m;
}

// The range from '\t' to '\r' also holds newline, vertical tab and form feed; unlike std::isspace,
// the result ignores the locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Strips one leading '+'; what remains must start with a digit (or a point, for decimals) or '-'
// followed by one, so from_chars sees nothing it would read loosely.
bool PrepareNumber(std::string_view& s, bool allowPoint) {
  s = Trim(s);
  std::string_view body = s;
  if (!s.empty() && s.front() == '+') {
    // from_chars accepts no leading plus. A second sign stays in the body, so "+-5" is refused.
    s.remove_prefix(1);
    body = s;
  } else if (!s.empty() && s.front() == '-') {
    body = s.substr(1);
  }
  return !body.empty() && (IsDigit(body.front()) || (allowPoint && body.front() == '.'));
}

std::string NotANumber(std::string_view text) { return "\"" + std::string(text) + "\" is not a number"; }

}  // namespace

// The base is initialised before the members, so Describe reads table and column before they are
// moved from.
TableDataError::TableDataError(std::string table, int line, std::string column, const std::string& problem)
    : std::runtime_error(Describe(table, line, column, problem)),
      table_(std::move(table)),
      line_(line),
      column_(std::move(column)) {}

namespace table_cell {

int ParseInt(std::string_view column, std::string_view text) {
  std::string_view s = text;
  int value = 0;
  if (PrepareNumber(s, false)) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up: "12x" parses as 12 but stops at the x, and so counts as not
    // a number.
    if (ec == std::errc() && ptr == s.data() + s.size()) return value;
    if (ec == std::errc::result_out_of_range) throw FieldError(column, "\"" + std::string(text) + "\" is out of range");
  }
  throw FieldError(column, NotANumber(text));
}

float ParseFloat(std::string_view column, std::string_view text) {
  std::string_view s = text;
  float value = 0;
  if (PrepareNumber(s, true)) {
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(value)) return value;
    if (ec == std::errc::result_out_of_range) throw FieldError(column, "\"" + std::string(text) + "\" is out of range");
  }
  throw FieldError(column, NotANumber(text));
}

}  // namespace table_cell

void MasterBase::Load(std::span<const TableCell> param) {
  for (const auto& [key, value] : param) SetField(key, value);
}

namespace table_detail {

namespace {
// Empty parts are kept: "a,,b" gives three, and an empty text gives one empty part, so the result
// is never empty.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}
}  // namespace

void ParseTable(std::string_view table, std::string_view raw, bool (*hasColumn)(std::string_view),
                const std::function<void(int, std::span<const TableCell>)>& onRow, std::vector<std::string>* header) {
  const std::string tableName(table);
  std::string_view view = raw;
  if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);  // editors like to add a BOM

  // Surrounding white space goes; keep count of the lines it held so errors name the file's lines.
  const std::string_view trimmed = Trim(view);
  int firstLine = 1;
  for (char c : view.substr(0, static_cast<std::size_t>(trimmed.data() - view.data()))) {
    if (c == '\n') ++firstLine;
  }
  if (trimmed.empty()) throw TableDataError(tableName, 0, "", "the table is empty");

  std::string text;
  text.reserve(trimmed.size() + 1);
  for (char c : trimmed) {
    if (c != '\r') text.push_back(c);
  }
  text.push_back('\n');

  // Lines and columns are views into `text`, which must not change from here on.
  const std::vector<std::string_view> lines = Split(text, '\n');
  const std::vector<std::string_view> columns = Split(lines[0], ',');
  std::unordered_set<std::string_view> seen;
  // A bad header throws before onRow sees a row; a row of the wrong width is only logged and
  // skipped.
  for (std::string_view name : columns) {
    if (!seen.insert(name).second) throw TableDataError(tableName, firstLine, std::string(name), "the column appears twice");
    if (!hasColumn(name)) throw TableDataError(tableName, firstLine, std::string(name), "no property of that name");
  }
  // Copied into strings because the views end with `text` on return.
  if (header) header->assign(columns.begin(), columns.end());

  std::vector<TableCell> cells;
  cells.reserve(columns.size());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::vector<std::string_view> values = Split(line, ',');
    // One part means a line without a comma, passed over without a warning, even under a
    // one-column header.
    if (values.size() == 1) continue;  // blank line, or nothing to split
    if (values.size() != columns.size()) {
      Log::Warning("can't load: " + std::string(line) + " (" + tableName + ", line " +
                   std::to_string(firstLine + static_cast<int>(i)) + ": " + std::to_string(values.size()) +
                   " cells, the header has " + std::to_string(columns.size()) + ")");
      continue;
    }
    // The vector is reused for the next row, so onRow must not keep the span after it returns.
    cells.clear();
    for (std::size_t c = 0; c < columns.size(); ++c) cells.emplace_back(columns[c], values[c]);
    onRow(firstLine + static_cast<int>(i), cells);
  }
}

}  // namespace table_detail
}  // namespace orv
