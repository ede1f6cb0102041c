/*
 * Gives tests a shared headless host, points loaded into curveFit, small text files and a way to
 * run the CLI as a child process. Host() dereferences the pointer set by InstallHost, and
 * LoadPoints uses it too, so installation comes first. RunCli passes input and both outputs
 * through files in the current directory, which the next run overwrites.
 */
#include "support/fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "commands/document.h"
#include "core/curvefit.h"
#include "core/examine.h"

namespace velmora::test {

namespace {
HeadlessHost* current = nullptr;
}

void InstallHost(HeadlessHost* h) {
    current = h;
}

HeadlessHost& Host() {
    return *current;
}

void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void LoadPoints(const std::vector<DATATYPE>& x, const std::vector<DATATYPE>& y) {
    curveFit.nPoints = static_cast<int32_t>(x.size());
    // The re-initialisation (ranking rebuilt, windows closed) is the test's setting up, not
    // something it watches: its calls are not kept.
    auto& calls = Host().calls;
    const std::size_t before = calls.size();
    ApplicationInit();
    // Drops only the calls ApplicationInit added; those ExamineData makes below stay recorded.
    calls.resize(before);
    for (std::size_t i = 0; i < x.size(); ++i) {
        curveFit.x()[i] = x[i];
        curveFit.y()[i] = y[i];
    }
    ExamineData();
}

const char* CliPath() {
    return VELMORA_CLI_PATH;
}

CliResult RunCli(const std::vector<std::string>& args) {
    return RunCli(args, std::string());
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& input) {
    WriteTextFile("cli.in", input);
    const char* cli = CliPath();
    std::string outPath = "cli.out", errPath = "cli.err";
    pid_t pid = fork();
    // The child writes to files, not pipes, so it cannot stall on a full pipe while the parent
    // waits.
    if (pid == 0) {
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("cli.in", O_RDONLY);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(cli));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(cli, argv.data());
        // Reached only when execv fails: the caller sees status 127, and _exit skips the exit
        // handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    CliResult r;
    // A child ended by a signal has no exit code and gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadTextFile(outPath);
    r.err = ReadTextFile(errPath);
    return r;
}

std::string AsWritten(const std::string& floatText) {
    if (GetPrecision()) return floatText;
    // The lookahead leaves numbers with more than six decimals alone: 1.2500001 does not match.
    static const std::regex fixed(R"(-?\d+\.\d{6}(?!\d))");
    std::string out;
    std::size_t at = 0;
    for (auto it = std::sregex_iterator(floatText.begin(), floatText.end(), fixed);
         it != std::sregex_iterator();
         ++it) {
        out += floatText.substr(at, static_cast<std::size_t>(it->position()) - at);
        const double v = std::strtod(it->str().c_str(), nullptr);
        char buf[64];
        // Without a format, to_chars picks the shorter of fixed and scientific: 1.250000 becomes
        // 1.25, but 100000.000000 becomes 1e+05.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
        at = static_cast<std::size_t>(it->position() + it->length());
    }
    return out + floatText.substr(at);
}

}  // namespace velmora::test
