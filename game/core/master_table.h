#pragma once
// The loader of the comma-separated balance tables. A header line names the columns; every later
// line is one row, assigned column by column to the row type's properties of the same name.
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "game/core/text_resources.h"

namespace orv {

// A fault in the game's own table data. The game cannot run on such data, so loading stops.
class TableDataError : public std::runtime_error {
 public:
  // `line` is 1-based in the resource text, 0 when the fault is not on a line; `column` may be empty.
  TableDataError(std::string table, int line, std::string column, const std::string& problem);
  const std::string& table() const { return table_; }
  int line() const { return line_; }
  const std::string& column() const { return column_; }

 private:
  std::string table_;
  int line_;
  std::string column_;
};

// One cell that cannot be assigned: its column has no property, or its number does not parse.
class FieldError : public std::runtime_error {
 public:
  FieldError(std::string_view column, const std::string& problem)
      : std::runtime_error(problem), column_(column) {}
  const std::string& column() const { return column_; }

 private:
  std::string column_;
};

// Cell parsing shared by every row type. Throw FieldError naming `column` on a bad number.
namespace table_cell {
int ParseInt(std::string_view column, std::string_view text);
float ParseFloat(std::string_view column, std::string_view text);
}  // namespace table_cell

using TableCell = std::pair<std::string_view, std::string_view>;  // column name, cell text

class MasterBase {
 public:
  virtual ~MasterBase() = default;
  // Assigns every cell, in column order.
  void Load(std::span<const TableCell> param);
  // Assigns one cell to the property named `key` (case-sensitive); throws FieldError.
  virtual void SetField(std::string_view key, std::string_view value) = 0;
};

// A row type's columns: property name to member. Only what is listed here can come from a table,
// so derived fields never do.
template <class Row>
using ColumnMap = std::unordered_map<std::string_view, std::variant<int Row::*, float Row::*, std::string Row::*>>;

// Base of the row types: Derived supplies `static const ColumnMap<Derived>& Columns()`.
template <class Derived>
class MasterRow : public MasterBase {
 public:
  void SetField(std::string_view key, std::string_view value) override {
    const auto& columns = Derived::Columns();
    const auto it = columns.find(key);
    if (it == columns.end()) throw FieldError(key, "no property of that name");
    auto& self = static_cast<Derived&>(*this);
    std::visit([&](auto member) { Assign(self.*member, key, value); }, it->second);
  }
  static bool HasColumn(std::string_view key) { return Derived::Columns().contains(key); }

 private:
  static void Assign(int& field, std::string_view key, std::string_view v) { field = table_cell::ParseInt(key, v); }
  static void Assign(float& field, std::string_view key, std::string_view v) { field = table_cell::ParseFloat(key, v); }
  static void Assign(std::string& field, std::string_view, std::string_view v) { field.assign(v); }
};

namespace table_detail {
// Splits `text` into header and data lines and calls `onRow` with each well-formed row (its 1-based
// line and cells in column order). Malformed lines are logged and skipped; header faults throw.
// `header`, when given, receives the column names.
void ParseTable(std::string_view table, std::string_view text, bool (*hasColumn)(std::string_view),
                const std::function<void(int line, std::span<const TableCell>)>& onRow,
                std::vector<std::string>* header = nullptr);
}  // namespace table_detail

template <class T>
class MasterTableBase {
 public:
  // Reads the table at `filePath` (a resource path without extension) into the rows, replacing
  // any earlier ones. On a data error throws TableDataError and keeps the earlier rows.
  void Load(const TextResources& resources, std::string_view filePath) {
    const std::optional<std::string> text = resources.LoadText(filePath);
    if (!text) throw TableDataError(std::string(filePath), 0, "", "no such text resource");
    std::vector<T> rows;
    std::vector<int> lines;
    std::vector<std::string> header;
    table_detail::ParseTable(
        filePath, *text, &T::HasColumn,
        [&](int line, std::span<const TableCell> cells) {
          T row;
          try {
            row.Load(cells);
          } catch (const FieldError& e) {
            throw TableDataError(std::string(filePath), line, e.column(), e.what());
          }
          rows.push_back(std::move(row));
          lines.push_back(line);
        },
        &header);
    masters = std::move(rows);
    lines_ = std::move(lines);
    header_ = std::move(header);
    path_ = filePath;
  }

  // What the last load read: the resource path, the header's column names, and the 1-based line
  // of the resource each row came from (for messages about a row).
  const std::string& Path() const { return path_; }
  const std::vector<std::string>& Header() const { return header_; }
  int LineOf(std::size_t row) const { return row < lines_.size() ? lines_[row] : 0; }

  // Rows in file order; row i is what the game calls thing number i. Rows are mutable (some carry
  // working state), the list is not.
  std::span<const T> All() const { return masters; }
  std::span<T> All() { return masters; }

 protected:
  std::vector<T> masters;

 private:
  std::vector<int> lines_;
  std::vector<std::string> header_;
  std::string path_;
};

}  // namespace orv
