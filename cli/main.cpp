// velmora-cli: the headless program. It runs the desktop's own code path (open the document,
// examine it, the model command, the fit driver) through the headless host.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitdriver.h"
#include "core/fits.h"
#include "core/globals.h"
#include "files/document.h"
#include "platform/headlesshost.h"

using namespace velmora;

namespace {

constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

const char* kUsage =
    "usage: velmora-cli COMMAND [options]\n"
    "  models [--json]                        list the models\n"
    "  fit FILE --model ID [--degree N] [--json]\n"
    "                                         fit one model to the data of FILE\n"
    "  info FILE [--json]                     data statistics of FILE\n"
    "common options: --settings FILE, --help, --version\n";

// Shortest text that reads back to the same value.
std::string Num(DATATYPE v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    out += b;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool json = false;
};

bool ParseArgs(int argc, char** argv, Args& a, std::string& error) {
    static const char* withValue[] = {"--model", "--degree", "--settings"};
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--json") {
            a.json = true;
        } else if (s == "--help" || s == "--version") {
            a.options[s] = "1";
        } else if (s.rfind("--", 0) == 0) {
            bool known = false;
            for (const char* w : withValue) known |= s == w;
            if (!known) {
                error = "unknown option " + s;
                return false;
            }
            if (i + 1 >= argc) {
                error = s + " needs a value";
                return false;
            }
            a.options[s] = argv[++i];
        } else if (a.command.empty()) {
            a.command = s;
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

bool ParseInt(const std::string& s, int& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

int Models(const Args& a) {
    if (a.json) std::cout << "[";
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        CFParam p = ModelParam(id);
        if (a.json) {
            std::cout << (id > kFirstModel ? ", " : "") << "{\"id\": " << id << ", \"name\": " << JsonString(p.name)
                      << ", \"kind\": " << p.kind << ", \"family\": " << p.family << ", \"nParams\": " << p.nParams
                      << "}";
        } else {
            std::cout << id << "\t" << p.name << "\n";
        }
    }
    if (a.json) std::cout << "]\n";
    return kExitOk;
}

int Open(const Args& a) {
    if (a.positional.empty()) {
        std::cerr << "velmora-cli: " << a.command << " needs a data file\n" << kUsage;
        return kExitUsage;
    }
    if (!OpenDocument(a.positional[0])) return kExitUsage;
    return kExitOk;
}

int Info(const Args& a) {
    if (int rc = Open(a)) return rc;
    const CurveFit& cf = curveFit;
    if (a.json) {
        std::cout << "{\"nPoints\": " << cf.nPoints << ", \"minX\": " << Num(cf.minX) << ", \"maxX\": " << Num(cf.maxX)
                  << ", \"meanX\": " << Num(cf.meanX) << ", \"sdevX\": " << Num(cf.sdevX)
                  << ", \"minY\": " << Num(cf.minY) << ", \"maxY\": " << Num(cf.maxY)
                  << ", \"meanY\": " << Num(cf.meanY) << ", \"sdevY\": " << Num(cf.sdevY)
                  << ", \"memoryUsed\": " << cf.memoryUsed << "}\n";
    } else {
        std::cout << "points\t" << cf.nPoints << "\nx\tmin " << Num(cf.minX) << "\tmax " << Num(cf.maxX) << "\tmean "
                  << Num(cf.meanX) << "\tsdev " << Num(cf.sdevX) << "\ny\tmin " << Num(cf.minY) << "\tmax "
                  << Num(cf.maxY) << "\tmean " << Num(cf.meanY) << "\tsdev " << Num(cf.sdevY) << "\n";
    }
    return kExitOk;
}

int Fit(const Args& a, const HeadlessHost& headless) {
    auto m = a.options.find("--model");
    int id = 0;
    if (m == a.options.end() || !ParseInt(m->second, id) || id < kFirstModel || id > kLastModel) {
        std::cerr << "velmora-cli: fit needs --model ID with ID in 500..538\n";
        return kExitUsage;
    }
    if (int rc = Open(a)) return rc;
    if (auto d = a.options.find("--degree"); d != a.options.end()) {
        int degree = 0;
        if (id != 502 || !ParseInt(d->second, degree)) {
            std::cerr << "velmora-cli: --degree takes an integer and applies to model 502\n";
            return kExitUsage;
        }
        polyDegree = static_cast<uint8_t>(degree);
    }
    if (HandleAll(curveFit, id) != 0) return kExitFailed;
    CFParam p = ModelParam(id);
    if (a.json) {
        std::cout << "{\"model\": {\"id\": " << id << ", \"name\": " << JsonString(p.name) << "}, \"coefficients\": [";
        for (int i = 0; i < p.nParams && p.coef; ++i) std::cout << (i ? ", " : "") << Num(p.coef[i]);
        std::cout << "]";
        if (p.stats)
            std::cout << ", \"S\": " << Num(p.stats[0]) << ", \"r\": " << Num(p.stats[1])
                      << ", \"sdev\": " << Num(p.stats[2]);
        std::cout << ", \"message\": " << JsonString(headless.lastFitMessage) << ", \"iterations\": " << fitIterations << "}\n";
    } else {
        std::cout << p.name << "\n";
        for (int i = 0; i < p.nParams && p.coef; ++i) std::cout << "c" << i << "\t" << Num(p.coef[i]) << "\n";
        if (p.stats)
            std::cout << "S\t" << Num(p.stats[0]) << "\nr\t" << Num(p.stats[1]) << "\nsdev\t" << Num(p.stats[2])
                      << "\n";
        std::cout << headless.lastFitMessage << "\n";
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    HeadlessHost headless;
    host = &headless;
    Args a;
    std::string error;
    if (!ParseArgs(argc, argv, a, error)) {
        std::cerr << "velmora-cli: " << error << "\n" << kUsage;
        return kExitUsage;
    }
    if (a.options.count("--help")) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (a.options.count("--version")) {
        std::cout << "velmora-cli " << VELMORA_VERSION << (GetPrecision() ? " (single precision)" : " (double precision)")
                  << "\n";
        return kExitOk;
    }
    ResetGlobals();
    headless.beginCommand();
    if (a.command == "models") return Models(a);
    if (a.command == "info") return Info(a);
    if (a.command == "fit") return Fit(a, headless);
    std::cerr << "velmora-cli: " << (a.command.empty() ? "no command" : "unknown command " + a.command) << "\n"
              << kUsage;
    return kExitUsage;
}
