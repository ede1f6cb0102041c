/*
 * Turns the text of a family option into a bit mask. A leading digit sends the whole text to the
 * number parser, and anything else is read as comma-separated names that are looked up in one
 * table and ORed together. The caller's mask is written only on success and the error text only on
 * failure.
 */
#include "cli/families.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "core/catalogue.h"

namespace velmora::cli {

namespace {

struct FamilyName {
    const char* name;
    int bit;
};

constexpr FamilyName kNames[] = {
    {"linear", kFamLinear},
    {"polynomial", kFamPolynomial},
    {"exponential", kFamExponential},
    {"power", kFamPowerLaw},
    {"growth", kFamGrowth},
    {"sigmoidal", kFamSigmoidal},
    {"yield", kFamYieldDensity},
    {"misc", kFamMiscellaneous},
    {"interpolation", kFamInterpolation},
    {"user", kFamUser},
    {"all", kAllFamilies},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Succeeds only when the whole text is consumed: "0x1F" gives 31, while "12a" stops at the letter
// and fails. A bare "0x" is too short for the prefix branch, so it is read as decimal and fails at
// the x.
bool ParseMask(std::string_view s, int& mask) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    // Checked after the prefix is removed, because from_chars would itself accept the minus in
    // "0x-1".
    if (s.empty() || s[0] == '-' || s[0] == '+') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), mask, base);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool ParseFamilies(const std::string& text, int& mask, std::string& error) {
    int m = 0;
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        // Bits outside kAllFamilies are refused, not dropped: 1023 passes and 1024 fails.
        if (!ParseMask(text, m) || m <= 0 || (m & ~kAllFamilies) != 0) {
            error = "--families mask '" + text + "' is not a mask of families (1 to " +
                    std::to_string(kAllFamilies) + ")";
            return false;
        }
        mask = m;
        return true;
    }
    std::string_view rest(text);
    while (true) {
        const auto comma = rest.find(',');
        // For the last name comma is npos, and substr then takes all that remains.
        const std::string name = Lower(rest.substr(0, comma));
        int bit = 0;
        for (const FamilyName& f : kNames)
            if (name == f.name) bit = f.bit;
        // An empty name matches no table entry, so an empty text, a doubled comma and a trailing
        // comma all end here.
        if (!bit) {
            error = name.empty() ? std::string("--families takes a list of family names or a mask")
                                 : "--families: unknown family '" + name + "' (" + FamiliesHelp() + ")";
            return false;
        }
        m |= bit;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    mask = m;
    return true;
}

const char* FamiliesHelp() {
    return "linear, polynomial, exponential, power, growth, sigmoidal, yield, misc, interpolation, "
           "user, all, or a number: the mask of family bits";
}

}  // namespace velmora::cli
