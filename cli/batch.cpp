// velmora-cli batch: one model (or the Fitscout search) fitted to many data sets in one run, one
// JSON line (or CSV row) per data set in input order. The data sets are files, the files of a
// folder, or the groups of one long file; each is fitted on the road of `fit` (or `scout`) from
// a fresh program state, so its line depends on its data and the options alone: the output is the
// same whatever the number of workers.
//
// Workers: the fit road keeps its state in process-wide objects (the data set, the fit driver's
// guesses, the ranking), which exist once per process, so the run forks one worker per CPU after
// the input has been read (no start-up per data set, the data shared copy-on-write). Workers take
// chunks of data sets from a shared counter and send their lines back through pipes; the parent
// writes them in input order.
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/cli.h"
#include "cli/output.h"
#include "cli/stats.h"
#include "commands/resetglobals.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/globals.h"
#include "errors/error.h"
#include "files/datafile.h"
#include "files/samefile.h"
#include "headless/headlesshost.h"
#include "nonlin/nonlin.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/threads.h"

namespace velmora::cli {

namespace {

// The rest of in's file, read in blocks from its buffer (the stream's state as it was: a file
// that did not open gives nothing and keeps !in).
std::string ReadRest(std::ifstream& in) {
    std::string text;
    char block[1 << 16];
    for (std::streamsize got; (got = in.rdbuf()->sgetn(block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(got));
    return text;
}

// A group file is read whole; beyond this it is refused.
constexpr long long kMaxGroupFileBytes = 1LL << 31;
constexpr int kParamColumns = 20;  // a .. t
constexpr std::size_t kChunk = 8;  // data sets a worker takes at a time

struct DataSet {
    std::string name;  // the file's path, or the group's value
    DataPoints points;
    std::string problem;  // why the data set cannot be fitted, found while reading
};

struct Batch {
    bool groups = false;  // "group" keys, else "file"
    std::vector<DataSet> sets;
};

// A CSV field as RFC 4180 writes it: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The records of a group file, one at a time into fields (reused from record to record): CSV
// after RFC 4180 (fields separated by sep, quotes, "" escapes, line breaks inside quotes), or
// lines split at blanks and tabs. A line ends at CR LF, LF or CR alone; a blank line is a record
// without fields. each(fields, line) gets the record's first line number.
template <class Each>
void ForEachRecord(const std::string& text, bool csv, char sep, Each each) {
    std::vector<std::string> fields;
    std::size_t used = 0;  // fields of this record; the strings beyond keep their capacity
    auto field = [&]() -> std::string& {
        if (used == fields.size()) fields.emplace_back();
        std::string& f = fields[used++];
        f.clear();
        return f;
    };
    std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    const std::size_t n = text.size();
    std::size_t line = 1;
    // Past the end of the line at i (CR LF, LF or CR), counting it.
    auto endLine = [&] {
        if (i < n && text[i] == '\r')
            ++i;
        else if (i < n && text[i] == '\n')
            ++i;
        if (i < n && text[i] == '\n' && text[i - 1] == '\r') ++i;
        ++line;
    };
    while (i < n) {
        used = 0;
        const std::size_t first = line;
        if (csv) {
            std::string* f = &field();
            bool quoted = false, any = false;
            for (; i < n; ++i) {
                const char c = text[i];
                if (quoted) {
                    if (c == '"' && i + 1 < n && text[i + 1] == '"') {
                        *f += '"';
                        ++i;
                    } else if (c == '"') {
                        quoted = false;
                    } else {
                        if (c == '\n' || (c == '\r' && !(i + 1 < n && text[i + 1] == '\n'))) ++line;
                        *f += c;
                    }
                } else if (c == '"') {
                    quoted = any = true;
                } else if (c == sep) {
                    f = &field();
                    any = true;
                } else if (c == '\n' || c == '\r') {
                    break;
                } else {
                    *f += c;
                    any = true;
                }
            }
            if (!any) used = 0;
        } else {
            std::string* f = nullptr;
            for (; i < n && text[i] != '\n' && text[i] != '\r'; ++i) {
                const char c = text[i];
                if (c == ' ' || c == '\t') {
                    f = nullptr;
                } else {
                    if (!f) f = &field();
                    *f += c;
                }
            }
        }
        endLine();
        each(fields, used, first);
    }
}

// A column given as a 1-based number or (with a header) a name; -1 and why when it is neither.
int ColumnOf(const std::string& spec, const std::vector<std::string>* header, std::string& why) {
    int n = 0;
    if (ParseInt(spec, n)) {
        if (n >= 1 && n <= kMaxColumn) return n - 1;
        why = "column " + spec + " is not from 1 to " + std::to_string(kMaxColumn);
        return -1;
    }
    if (header)
        for (std::size_t k = 0; k < header->size(); ++k)
            if ((*header)[k] == spec) return static_cast<int>(k);
    why = header ? "the header row has no column " + spec : "column names need --csv and a header row";
    return -1;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) return parts;
        from = comma + 1;
    }
}

// The data sets of one long file: rows with the same group value form one data set wherever
// they stand, the data sets in the order their group first appears.
int ReadGroups(const Args& a, const std::string& path, Batch& batch) {
    const bool csv = a.flags.count("--csv") > 0;
    const bool decimalComma = a.flags.count("--decimal-comma") > 0;
    const bool weights = a.flags.count("--weights") > 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Fail(kExitUsage, "cannot read the group file " + path + ": it is no regular file");
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || static_cast<long long>(size) > kMaxGroupFileBytes)
        return Fail(kExitUsage, "cannot read the group file " + path + ": larger than 2 GiB");
    std::ifstream in(path, std::ios::binary);
    std::string text = ReadRest(in);
    if (!in && !in.eof()) return Fail(kExitUsage, "cannot read the group file " + path);

    const std::string columns = a.options.count("--columns") ? a.options.at("--columns") : "1,2";
    std::vector<std::string> specs = Split(columns);
    if (specs.size() != (weights ? 3u : 2u))
        return UsageError("--columns takes " + std::string(weights ? "X,Y,SIGMA" : "X,Y") + ", not " +
                          columns);
    specs.push_back(a.options.at("--group"));
    bool names = false;
    for (const std::string& s : specs) {
        int n = 0;
        names = names || !ParseInt(s, n);
    }
    // The columns, known at the first record (a CSV header row names them).
    int cols[4] = {-1, -1, -1, -1};
    int groupColumn = -1;
    bool started = false;
    int rc = kExitOk;
    std::unordered_map<std::string, std::size_t> index;
    std::string scratch;
    auto number = [&](const std::string& field, DATATYPE& v) {
        if (!decimalComma) return ReadWholeNumber(field, v);
        scratch = field;
        std::replace(scratch.begin(), scratch.end(), ',', '.');
        return ReadWholeNumber(scratch, v);
    };
    ForEachRecord(
        text,
        csv,
        decimalComma ? ';' : ',',
        [&](const std::vector<std::string>& f, std::size_t used, std::size_t line) {
            if (rc != kExitOk || used == 0) return;
            if (!started) {
                started = true;
                // With --csv a first record whose x or y is not a number is the header row.
                std::string why;
                const int x = ColumnOf(specs[0], nullptr, why), y = ColumnOf(specs[1], nullptr, why);
                DATATYPE v = 0;
                const bool numbers = x >= 0 && y >= 0 && static_cast<std::size_t>(x) < used &&
                                     static_cast<std::size_t>(y) < used &&
                                     number(f[static_cast<std::size_t>(x)], v) &&
                                     number(f[static_cast<std::size_t>(y)], v);
                const bool header = csv && (names || !numbers);
                const std::vector<std::string> row(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(used));
                for (std::size_t k = 0; k < specs.size(); ++k) {
                    cols[k] = ColumnOf(specs[k], header ? &row : nullptr, why);
                    if (cols[k] < 0) {
                        rc = UsageError((k == specs.size() - 1 ? "--group: " : "--columns: ") + why);
                        return;
                    }
                }
                groupColumn = cols[specs.size() - 1];
                for (std::size_t k = 0; k + 1 < specs.size(); ++k)
                    if (cols[k] == groupColumn) {
                        rc = UsageError("--group names a column that --columns reads as data");
                        return;
                    }
                if (header) return;
            }
            auto field = [&](int c) -> const std::string* {
                return static_cast<std::size_t>(c) < used ? &f[static_cast<std::size_t>(c)] : nullptr;
            };
            DATATYPE x = 0, y = 0, sigma = 0;
            const std::string* g = field(groupColumn);
            const std::string* fx = field(cols[0]);
            const std::string* fy = field(cols[1]);
            // A line without the numbers (a comment) is skipped, as the data files' reader skips it.
            if (!g || !fx || !fy || !number(*fx, x) || !number(*fy, y)) return;
            auto [it, added] = index.try_emplace(*g, batch.sets.size());
            if (added) batch.sets.push_back({*g, {}, {}});
            DataSet& set = batch.sets[it->second];
            if (!set.problem.empty()) return;
            if (weights) {
                const std::string* fs = field(cols[2]);
                std::string why;
                if (!fs || !number(*fs, sigma)) {
                    set.problem = "line " + std::to_string(line) + " holds no σ";
                    return;
                }
                if (!(why = SigmaProblem(sigma)).empty()) {
                    set.problem = "line " + std::to_string(line) + ": " + why;
                    return;
                }
                set.points.sigma.push_back(sigma);
            }
            if (set.points.x.size() >= static_cast<std::size_t>(kMaxPoints)) {
                set.problem = "more than " + std::to_string(kMaxPoints) + " points";
                return;
            }
            set.points.x.push_back(x);
            set.points.y.push_back(y);
        });
    return rc;
}

// Files and folders: a folder's regular files in byte order of their names.
int ReadFileList(const Args& a, Batch& batch) {
    for (const std::string& p : a.positional) {
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(p, ec))
                if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
            if (ec) return Fail(kExitUsage, "cannot list the folder " + p);
            std::sort(names.begin(), names.end());
            const std::string base = p.empty() || p.back() == '/' ? p : p + "/";
            for (const std::string& n : names) batch.sets.push_back({base + n, {}, {}});
        } else {
            batch.sets.push_back({p, {}, {}});
        }
    }
    return kExitOk;
}

// The options of this run that each data set's fit reads.
struct RunOptions {
    bool scout = false;
    bool stats = true;
    bool csv = false;
};

// fit --json of the stored fit of id, members after the opening brace.
std::string FitMembers(int id, bool stats) {
    const std::string json = FitJson(id, stats);
    return json.substr(1);
}

std::string Prefix(const Batch& batch, std::size_t i) {
    return "{\"index\": " + std::to_string(i) + ", \"" + (batch.groups ? "group" : "file") +
           "\": " + JsonString(batch.sets[i].name) + ", ";
}

std::string CsvHeader(const Batch& batch) {
    std::string h = std::string("index,") + (batch.groups ? "group" : "file");
    for (int k = 0; k < kParamColumns; ++k) h += "," + ParamName(k);
    for (int k = 0; k < kParamColumns; ++k) h += ",se_" + ParamName(k);
    return h + ",sse,r2,aicc,status,error\n";
}

std::string CsvRow(const Batch& batch, std::size_t i, int id, const std::string& status, const JsonError* e) {
    std::string row = std::to_string(i) + "," + CsvField(batch.sets[i].name);
    std::vector<std::string> values(kParamColumns), errors(kParamColumns);
    std::string sse, r2, aicc;
    if (!e) {
        const CFParam p = ModelParam(id);
        const int n = p.coef && p.kind != kKindInterpolation ? std::min<int>(p.nParams, kParamColumns) : 0;
        for (int k = 0; k < n; ++k) values[static_cast<std::size_t>(k)] = Num(p.coef[k]);
        const StatsResult s = StatsOf(id);
        if (s.stats) {
            for (int k = 0; k < n && k < static_cast<int>(s.stats->stdError.size()); ++k)
                if (s.stats->determined() &&
                    !(k < static_cast<int>(s.stats->fixed.size()) && s.stats->fixed[k]))
                    errors[static_cast<std::size_t>(k)] = Num(s.stats->stdError[static_cast<std::size_t>(k)]);
            sse = Num(s.stats->sse);
            if (s.stats->r2) r2 = Num(*s.stats->r2);
            if (s.stats->aicc) aicc = Num(*s.stats->aicc);
        }
    }
    for (const auto& v : values) row += "," + (v == "null" ? std::string() : v);
    for (const auto& v : errors) row += "," + (v == "null" ? std::string() : v);
    if (sse == "null") sse.clear();
    if (r2 == "null") r2.clear();
    if (aicc == "null") aicc.clear();
    row += "," + sse + "," + r2 + "," + aicc + ",";
    if (e) {
        row += (e->status.empty() ? std::string("error") : e->status) + "," + CsvField(e->message);
    } else {
        row += status + ",";
    }
    return row + "\n";
}

// Fits data set i from a fresh program state and returns its line. Everything the road prints
// is kept from the run's own output; a failure becomes the data set's error line.
std::string FitOne(const Args& base, const RunOptions& run, const Batch& batch, std::size_t i) {
    const DataSet& set = batch.sets[i];
    ResetGlobals();
    auto s = base.options.find("--settings");
    BuildIniPath(s == base.options.end() ? std::string() : s->second);
    historyFile.enabled = false;
    HeadlessHost headless;
    headless.echo = false;
    host = &headless;
    TheRunReport() = RunReport{};

    std::ostringstream out, err;
    std::streambuf* const coutBuf = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const cerrBuf = std::cerr.rdbuf(err.rdbuf());
    int rc = kExitFailed, id = 0;
    JsonError fault;
    bool faulted = false;
    try {
        Args a = base;
        a.json = true;
        a.positional = {batch.groups ? base.positional[0] : set.name};
        if (!set.problem.empty()) {
            rc = Fail(kExitUsage, set.problem);
        } else if (run.scout) {
            rc = ScoutModels(a, headless, id, batch.groups ? &set.points : nullptr);
        } else {
            a.command = "fit";
            std::function<int()> open;
            if (batch.groups) open = [&] { return OpenPoints(a, set.points, set.name); };
            rc = FitModel(a, headless, id, open);
        }
    } catch (const ErrorInfo& e) {
        faulted = true;
        fault.message = ErrorMessageText(e);
        fault.code = e.code;
        fault.detail = std::string(e.detail, strnlen(e.detail, sizeof e.detail));
    } catch (const std::exception& e) {
        faulted = true;
        fault.message = e.what();
    }
    std::cout.rdbuf(coutBuf);
    std::cerr.rdbuf(cerrBuf);

    const bool stored = !faulted && (rc == kExitOk || rc == kExitNotConverged);
    if (!stored && !faulted) fault = RunFault(headless);
    if (run.csv) {
        if (!stored) return CsvRow(batch, i, id, "", &fault);
        return CsvRow(batch, i, id, FitStatusOf(id), nullptr);
    }
    if (!stored) return Prefix(batch, i) + ErrorJson(fault).substr(1) + "\n";
    std::string line = Prefix(batch, i) + FitMembers(id, run.stats);
    if (run.scout) {
        line.pop_back();  // the closing brace
        line += ", \"ranking\": " + RankingJson() + "}";
    }
    return line + "\n";
}

// --shard K/N: 0 <= K < N.
bool ParseShard(const std::string& text, std::size_t& k, std::size_t& n) {
    const std::size_t slash = text.find('/');
    int kk = 0, nn = 0;
    if (slash == std::string::npos || !ParseInt(text.substr(0, slash), kk) ||
        !ParseInt(text.substr(slash + 1), nn))
        return false;
    if (nn < 1 || kk < 0 || kk >= nn) return false;
    k = static_cast<std::size_t>(kk);
    n = static_cast<std::size_t>(nn);
    return true;
}

// The complete lines of a resume file: each must be the line of the data set it names (its
// index, and its group or file); a cut last line is dropped. false and why when the file belongs
// to another run. keep is the length of the complete lines.
bool ReadResume(const std::string& path,
                const Batch& batch,
                bool csv,
                std::vector<bool>& done,
                std::size_t& keep,
                std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::string text = ReadRest(in);
    keep = 0;
    std::size_t lineNo = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // cut: redone
        const std::string line = text.substr(at, end - at);
        ++lineNo;
        const std::string where = path + " line " + std::to_string(lineNo);
        if (csv && lineNo == 1) {
            if (line + "\n" != CsvHeader(batch)) {
                why = where + " is not the header of this run's CSV";
                return false;
            }
        } else {
            const std::string lead = csv ? "" : "{\"index\": ";
            std::size_t p = lead.size();
            if (line.compare(0, lead.size(), lead) != 0) {
                why = where + " is no line of a batch run";
                return false;
            }
            std::size_t q = p;
            while (q < line.size() && line[q] >= '0' && line[q] <= '9') ++q;
            int index = -1;
            if (q == p || q - p > 9 || !ParseInt(line.substr(p, q - p), index) ||
                static_cast<std::size_t>(index) >= batch.sets.size()) {
                why = where + " names no data set of this run";
                return false;
            }
            const std::string& name = batch.sets[static_cast<std::size_t>(index)].name;
            const std::string expected = csv ? std::to_string(index) + "," + CsvField(name) + ","
                                             : Prefix(batch, static_cast<std::size_t>(index));
            if (line.compare(0, expected.size(), expected) != 0) {
                why = where + " holds index " + std::to_string(index) + " for another " +
                      (batch.groups ? "group" : "file") + " than " + JsonString(name) +
                      ": it is from another run";
                return false;
            }
            done[static_cast<std::size_t>(index)] = true;
        }
        keep = end + 1;
        at = end + 1;
    }
    return true;
}

// Writes the lines of the data sets in order, computed by `workers` processes.
class Writer {
  public:
    Writer(std::FILE* f, std::size_t total, bool progress) : f_(f), total_(total), progress_(progress) {}
    bool Put(const std::string& line) {
        ok_ = ok_ && std::fwrite(line.data(), 1, line.size(), f_) == line.size();
        if (++written_ % 256 == 0) ok_ = ok_ && std::fflush(f_) == 0;
        if (progress_ && (written_ % 100 == 0 || written_ == total_))
            std::fprintf(stderr, "\rbatch: %zu of %zu data sets", written_, total_);
        return ok_;
    }
    bool Close() {
        if (progress_ && total_) std::fprintf(stderr, "\n");
        ok_ = ok_ && std::fflush(f_) == 0;
        return ok_;
    }

  private:
    std::FILE* f_;
    std::size_t total_, written_ = 0;
    bool progress_, ok_ = true;
};

bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void RunForked(int workers,
               const std::vector<std::size_t>& todo,
               const std::function<std::string(std::size_t)>& one,
               Writer& out) {
    auto* next = static_cast<std::atomic<std::size_t>*>(mmap(nullptr,
                                                             sizeof(std::atomic<std::size_t>),
                                                             PROT_READ | PROT_WRITE,
                                                             MAP_SHARED | MAP_ANONYMOUS,
                                                             -1,
                                                             0));
    if (next == MAP_FAILED) workers = 1;
    std::vector<std::string> lines(todo.size());
    std::vector<bool> have(todo.size(), false);
    std::size_t put = 0;
    if (workers > 1) {
        new (next) std::atomic<std::size_t>(0);
        std::fflush(nullptr);
        std::vector<int> fds;
        std::vector<pid_t> pids;
        for (int w = 0; w < workers; ++w) {
            int p[2];
            if (pipe(p) != 0) break;
            const pid_t pid = fork();
            if (pid < 0) {
                close(p[0]);
                close(p[1]);
                break;
            }
            if (pid == 0) {
                close(p[0]);
                for (int fd : fds) close(fd);
                // One worker per CPU: each fit stays on its own thread (the pool's size is
                // looked up at its first use, which comes after the fork).
                setenv("VELMORA_THREADS", "1", 1);
                for (;;) {
                    const std::size_t from = next->fetch_add(kChunk);
                    if (from >= todo.size()) break;
                    for (std::size_t t = from; t < std::min(todo.size(), from + kChunk); ++t) {
                        const std::string line = one(todo[t]);
                        const std::string head = std::to_string(t) + " " + std::to_string(line.size()) + "\n";
                        if (!WriteAll(p[1], head.data(), head.size()) ||
                            !WriteAll(p[1], line.data(), line.size()))
                            _exit(1);
                    }
                }
                _exit(0);
            }
            close(p[1]);
            fds.push_back(p[0]);
            pids.push_back(pid);
        }
        std::vector<std::string> buffers(fds.size());
        std::vector<pollfd> polls;
        for (int fd : fds) polls.push_back({fd, POLLIN, 0});
        std::size_t open = fds.size();
        char chunk[65536];
        while (open > 0) {
            if (poll(polls.data(), polls.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (std::size_t w = 0; w < polls.size(); ++w) {
                if (polls[w].fd < 0 || !(polls[w].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t r = ::read(polls[w].fd, chunk, sizeof chunk);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) {
                    close(polls[w].fd);
                    polls[w].fd = -1;
                    --open;
                    continue;
                }
                std::string& b = buffers[w];
                b.append(chunk, static_cast<std::size_t>(r));
                for (;;) {
                    const std::size_t nl = b.find('\n');
                    if (nl == std::string::npos) break;
                    std::size_t t = 0, len = 0;
                    if (std::sscanf(b.c_str(), "%zu %zu", &t, &len) != 2 || t >= todo.size()) {
                        b.clear();
                        break;
                    }
                    if (b.size() < nl + 1 + len) break;
                    lines[t] = b.substr(nl + 1, len);
                    have[t] = true;
                    b.erase(0, nl + 1 + len);
                }
                while (put < todo.size() && have[put]) {
                    out.Put(lines[put]);
                    std::string().swap(lines[put]);
                    ++put;
                }
            }
        }
        for (pid_t pid : pids) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        munmap(next, sizeof(std::atomic<std::size_t>));
    }
    // What no worker delivered (one ended on a fault, or there were none) is computed here.
    for (; put < todo.size(); ++put) out.Put(have[put] ? lines[put] : one(todo[put]));
}

int BatchCommand(const Args& a, HeadlessHost&) {
    if (a.positional.empty()) return UsageError("batch needs data files, a folder or a group file");
    RunOptions run;
    run.scout = a.flags.count("--scout") > 0;
    run.stats = a.flags.count("--no-stats") == 0;
    if (auto f = a.options.find("--format"); f != a.options.end()) {
        if (f->second == "csv")
            run.csv = true;
        else if (f->second != "json")
            return UsageError("--format takes json or csv, not " + f->second);
    }
    if (run.scout && a.options.count("--model")) return UsageError("--scout and --model exclude each other");
    if (!run.scout && !a.options.count("--model")) return UsageError("batch needs --model ID or --scout");
    if (a.options.count("--history")) return UsageError("--history does not apply to batch");
    std::size_t shardK = 0, shardN = 1;
    if (auto s = a.options.find("--shard"); s != a.options.end() && !ParseShard(s->second, shardK, shardN))
        return UsageError("--shard takes K/N with 0 <= K < N, not " + s->second);

    Batch batch;
    if (a.options.count("--group")) {
        if (a.positional.size() != 1) return UsageError("--group reads one file");
        batch.groups = true;
        if (int rc = ReadGroups(a, a.positional[0], batch)) return rc;
    } else if (int rc = ReadFileList(a, batch)) {
        return rc;
    }

    // The output: standard output, -o OUT, or --resume OUT (appended).
    std::string outPath;
    const auto o = a.options.find("-o"), r = a.options.find("--resume");
    if (o != a.options.end() && r != a.options.end() && o->second != r->second)
        return UsageError("-o and --resume name different files");
    if (o != a.options.end()) outPath = o->second;
    if (r != a.options.end()) outPath = r->second;
    if (!outPath.empty()) {
        std::error_code ec;
        if (std::filesystem::is_directory(outPath, ec))
            return Fail(kExitUsage, "the output " + outPath + " is a folder");
        if (!FolderExists(outPath))
            return Fail(kExitUsage, "cannot write the output " + outPath + ": its folder does not exist");
        for (const std::string& in : a.positional) {
            if (IsSameFile(outPath, in))
                return Fail(kExitUsage,
                            "the output " + outPath + " is the input " + in + ": nothing was written");
            // A new output in an input folder would be read as a data set by the next run.
            if (std::filesystem::is_directory(in, ec) &&
                std::filesystem::weakly_canonical(std::filesystem::path(outPath).parent_path().empty()
                                                      ? std::filesystem::path(".")
                                                      : std::filesystem::path(outPath).parent_path(),
                                                  ec) == std::filesystem::weakly_canonical(in, ec))
                return Fail(kExitUsage, "the output " + outPath + " lies in the input folder " + in);
        }
        for (const DataSet& s : batch.sets)
            if (!batch.groups && IsSameFile(outPath, s.name))
                return Fail(kExitUsage,
                            "the output " + outPath + " is the input " + s.name + ": nothing was written");
    }

    std::vector<bool> done(batch.sets.size(), false);
    std::size_t keep = 0;
    bool resumed = false;
    if (r != a.options.end()) {
        std::error_code ec;
        if (std::filesystem::exists(outPath, ec)) {
            std::string why;
            if (!ReadResume(outPath, batch, run.csv, done, keep, why))
                return Fail(kExitUsage, "--resume refuses " + outPath + ": " + why);
            std::filesystem::resize_file(outPath, keep, ec);
            if (ec) return Fail(kExitUsage, "cannot write the output " + outPath);
            resumed = keep > 0;
        }
    }
    std::vector<std::size_t> todo;
    for (std::size_t i = shardK; i < batch.sets.size(); i += shardN)
        if (!done[i]) todo.push_back(i);

    std::FILE* f = stdout;
    if (!outPath.empty()) {
        f = std::fopen(outPath.c_str(), resumed ? "ab" : "wb");
        if (!f) return Fail(kExitUsage, "cannot write the output " + outPath);
    }
    // Every data set reads the same settings: the file is read once.
    const ProfileHold settings(IniPath());
    Writer out(f, todo.size(), a.flags.count("--progress") > 0);
    if (run.csv && !resumed) out.Put(CsvHeader(batch));
    // The pool's own rule, without settling the pool's size in this process: the workers set
    // theirs to 1.
    const int cpus = ChoosePoolSize(std::getenv("VELMORA_THREADS"), UsableCpuCount()).threads;
    const int workers = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(std::max(1, cpus)), std::max<std::size_t>(1, todo.size() / kChunk)));
    RunForked(
        workers, todo, [&](std::size_t i) { return FitOne(a, run, batch, i); }, out);
    const bool ok = out.Close() && (f == stdout || std::fclose(f) == 0);
    TheRunReport().jsonPrinted = true;
    if (!ok)
        return Fail(kExitFailed,
                    "cannot write the output " + (outPath.empty() ? "(standard output)" : outPath));
    return kExitOk;
}

const CommandRegistration kBatch(
    {"batch",
     28,
     "  batch FILE...|FOLDER|FILE --group G (--model ID | --scout) [fit's options]\n"
     "        [--format json|csv] [--no-stats] [--shard K/N] [--resume OUT] [-o OUT] [--progress]\n"
     "                                       fit the model (or run the search) on many data sets\n"
     "                                       on every CPU: several files, a folder's files in byte\n"
     "                                       order of their names, or the groups of one file\n"
     "                                       (--group: a header name with --csv, else a 1-based\n"
     "                                       column; data sets in the order their group first\n"
     "                                       appears); one JSON line per data set in input order:\n"
     "                                       fit --json's keys with \"index\" and \"group\" or\n"
     "                                       \"file\" (--scout: the winner's, with \"ranking\"), or\n"
     "                                       an \"error\"; --format csv: one row per data set;\n"
     "                                       --shard K/N takes the data sets whose index % N is K;\n"
     "                                       --resume OUT appends to OUT what it lacks\n",
     {"--model",
      "--degree",
      "--tension",
      "--guess",
      "--expr",
      "--fix",
      "--bounds",
      "--group",
      "--format",
      "--shard",
      "--resume",
      "-o",
      "--families",
      "--max-degree",
      "--rank"},
     BatchCommand,
     {"--scout", "--no-stats", "--progress"}});

}  // namespace

}  // namespace velmora::cli
