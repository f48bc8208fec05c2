/*
 * Builds a Markdown report of one squad run: its facts and briefing, a table of its agents, and
 * the logs of the run and its tasks. The run is looked up first, because the other sections select
 * their rows by its id and branch name. Each section is built as text and the parts are joined at
 * the end.
 */
#include "squads/report.hpp"

#include <charconv>
#include <limits>

#include "base/text.hpp"
#include "squads/records.hpp"

namespace velmora::squads {
namespace {

/// Not printf, which would write a decimal comma once the toolkit has set the user's locale.
std::string format_cost(double dollars) {
  constexpr int kDecimals = 4;
  // Room for any finite double: at most a sign, 309 digits, a point and 4 decimals, 315 characters
  // in a buffer of 316. So the conversion cannot run out of space. A cost of 1.5 becomes
  // "$1.5000".
  char digits[sizeof("-0.") + std::numeric_limits<double>::max_exponent10 + kDecimals];
  char* end = std::to_chars(digits, std::end(digits), dollars, std::chars_format::fixed, kDecimals).ptr;
  return "$" + std::string(digits, end);
}

std::string fact(std::string_view label, std::string_view value) { return concat("- **", label, "**: ", value, "\n"); }

std::string run_section(const SquadRun& run) {
  return concat("# Squad Run Report: ", run.squad_name, "\n\n", fact("ID", run.id), fact("Status", run.status),
                fact("Date", run.created_at), fact("Branch", run.branch_name), fact("Folder", run.folder),
                fact("Tokens", std::to_string(run.total_tokens)), fact("Cost", format_cost(run.total_cost)),
                "\n## Briefing\n", run.briefing, "\n\n");
}

std::string agent_line(const db::Statement& row) {
  // A bare pipe would end the table cell and a line break the row.
  const std::string role = replace_all(replace_all(row.text(0), "|", "\\|"), "\n", " ");
  return concat("| ", role, " | ", std::to_string(row.integer(1)), " | ", format_cost(row.real(2)), " | ", row.text(3),
                " |\n");
}

std::string agent_section(db::Connection& reader, const SquadRun& run) {
  constexpr std::string_view kAgents =
      "SELECT role, tokens, cost, status FROM squad_agent_runs WHERE squad_run_id = ?1 ORDER BY rowid ASC";
  constexpr std::string_view kHeading =
      "## Detalhamento de Agentes\n\n"
      "| Agente / Papel | Tokens | Custo | Status |\n"
      "| --- | --- | --- | --- |\n";
  const std::vector<std::string> lines = reader.query(kAgents, run.id).readable_rows(agent_line);
  // Without agents the whole section is left out, heading included.
  return lines.empty() ? "" : concat(kHeading, join(lines, ""), "\n");
}

/// A squad task logs under "<branch>:<task id>". Ranges find those ids through the index, which LIKE would not use.
std::string gather_logs(db::Connection& reader, const SquadRun& run) {
  const auto of_run = reader.readable_texts("SELECT log_chunk FROM task_logs WHERE id = ?1 ORDER BY rowid ASC", run.id);
  // The character '~' sorts after ASCII letters and digits, so for the run "r1" the range takes in
  // "r1:task" but not "r10:task". One query covers both prefixes, so a chunk that matches both
  // appears once.
  const auto of_tasks = reader.readable_texts(
      "SELECT log_chunk FROM task_logs WHERE (id >= ?1 AND id < ?2) OR (id >= ?3 AND id < ?4) ORDER BY rowid ASC",
      run.id + ":", run.id + ":~", run.branch_name + ":", run.branch_name + ":~");
  return join(of_run, "") + join(of_tasks, "");
}

// Logs of nothing but blanks count as none, which avoids an empty code block.
std::string log_section(std::string_view logs) {
  return is_blank(logs) ? "## Logs\n_No logs recorded._\n" : concat("## Logs\n```text\n", trim(logs), "\n```\n");
}

}  // namespace

std::string export_squad_report(db::DbState& database, const std::string& id) {
  return database.reader.with([&](db::Connection& reader) {
    const SquadRun run = find_squad_run(reader, id);
    return concat(run_section(run), agent_section(reader, run), log_section(gather_logs(reader, run)));
  });
}

}  // namespace velmora::squads
