#!/usr/bin/env bash
# The NIST StRD nonlinear problems with one predictor (26 of the 27), fitted by velmora-cli from
# both certified starts as user models, at each tolerance given (default: 1e-12 and the program's
# default). For every fit: the status and the log relative error of the worst parameter against
# its certified value, LRE = -log10(|b - b*| / |b*|), capped at 11; a fit passes at LRE >= 4.
#   bench/nist_strd.sh build/quick/velmora-cli            # both tolerances
#   bench/nist_strd.sh build/quick/velmora-cli 1e-12      # one
# NIST_DIR names the folder of the problem files (default tests/data/nist-strd); NIST_EXACT=0
# fits with the differences in place of the models' exact derivatives (the default takes them).
set -euo pipefail
cli=$(realpath "$1"); shift
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${NIST_DIR:-$root/tests/data/nist-strd}
tolerances=("$@"); [ ${#tolerances[@]} -gt 0 ] || tolerances=(1e-12 default)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
if [ -n "${NIST_EXACT:-}" ]; then
  printf '[User Defaults]\nExactDerivatives=%s\n' "$NIST_EXACT" > "$work/settings.ini"
else
  : > "$work/settings.ini"
fi

# name, user model (parameters a, b, c, ... for b1, b2, b3, ...)
problems=(
  "Misra1a|a*(1-exp(-b*x))"
  "Chwirut2|exp(-a*x)/(b+c*x)"
  "Chwirut1|exp(-a*x)/(b+c*x)"
  "Lanczos3|a*exp(-b*x)+c*exp(-d*x)+e*exp(-f*x)"
  "Gauss1|a*exp(-b*x)+c*exp(-((x-d)^2)/e^2)+f*exp(-((x-g)^2)/h^2)"
  "Gauss2|a*exp(-b*x)+c*exp(-((x-d)^2)/e^2)+f*exp(-((x-g)^2)/h^2)"
  "DanWood|a*x^b"
  "Misra1b|a*(1-(1+b*x/2)^(-2))"
  "Kirby2|(a+b*x+c*x^2)/(1+d*x+e*x^2)"
  "Hahn1|(a+b*x+c*x^2+d*x^3)/(1+e*x+f*x^2+g*x^3)"
  "MGH17|a+b*exp(-x*d)+c*exp(-x*e)"
  "Lanczos1|a*exp(-b*x)+c*exp(-d*x)+e*exp(-f*x)"
  "Lanczos2|a*exp(-b*x)+c*exp(-d*x)+e*exp(-f*x)"
  "Gauss3|a*exp(-b*x)+c*exp(-((x-d)^2)/e^2)+f*exp(-((x-g)^2)/h^2)"
  "Misra1c|a*(1-(1+2*b*x)^(-0.5))"
  "Misra1d|a*b*x*((1+b*x)^(-1))"
  "Roszman1|a-b*x-atan(c/(x-d))/pi"
  "ENSO|a+b*cos(2*pi*x/12)+c*sin(2*pi*x/12)+e*cos(2*pi*x/d)+f*sin(2*pi*x/d)+h*cos(2*pi*x/g)+i*sin(2*pi*x/g)"
  "MGH09|a*(x^2+x*b)/(x^2+x*c+d)"
  "Thurber|(a+b*x+c*x^2+d*x^3)/(1+e*x+f*x^2+g*x^3)"
  "BoxBOD|a*(1-exp(-b*x))"
  "Rat42|a/(1+exp(b-c*x))"
  "MGH10|a*exp(b/(x+c))"
  "Eckerle4|(a/b)*exp(-0.5*((x-c)/b)^2)"
  "Rat43|a/((1+exp(b-c*x))^(1/d))"
  "Bennett5|a*(b+x)^(-1/c)"
)

for tol in "${tolerances[@]}"; do
  opt=(); [ "$tol" = default ] || opt=(--tolerance "$tol")
  pass=0; total=0
  printf '%-9s %-6s %-16s %6s  %s\n' problem start status LRE "tolerance $tol"
  for row in "${problems[@]}"; do
    name=${row%%|*}; expr=${row#*|}; file=$dir/$name.dat
    # The data: "y x" lines after the "Data:   y   x" header, written as "x y".
    awk '/^Data: *y +x/ {on = 1; next} on && NF == 2 {print $2, $1}' "$file" > "$work/$name.dat"
    # Parameter rows "b1 = start1 start2 certified sd".
    mapfile -t rows < <(awk '/^ *b[0-9]+ *=/ {print $3, $4, $5}' "$file")
    for start in 1 2; do
      guess=$(printf '%s\n' "${rows[@]}" | awk -v s="$start" '{printf "%s%s", (NR > 1 ? "," : ""), $s}')
      certified=$(printf '%s\n' "${rows[@]}" | awk '{printf "%s%s", (NR > 1 ? "," : ""), $3}')
      out=$(cd "$work" && VELMORA_THREADS=1 "$cli" fit "$name.dat" --model 533 --expr "$expr" \
              --guess "$guess" "${opt[@]}" --json --settings settings.ini 2>/dev/null || true)
      line=$(printf '%s' "$out" | awk -v cert="$certified" '
        function field(s, key,   i, rest) {
          i = index(s, "\"" key "\": "); if (!i) return ""
          rest = substr(s, i + length(key) + 4)
          if (substr(rest, 1, 1) == "\"") { rest = substr(rest, 2); return substr(rest, 1, index(rest, "\"") - 1) }
          return rest
        }
        { text = text $0 }
        END {
          status = field(text, "status"); if (status == "") status = "failed"
          i = index(text, "\"coefficients\": ["); lre = -1
          if (i && status != "failed") {
            list = substr(text, i + 17); list = substr(list, 1, index(list, "]") - 1)
            n = split(list, b, ", "); split(cert, c, ","); lre = 11
            for (k = 1; k <= n; k++) {
              e = b[k] - c[k]; if (e < 0) e = -e; r = c[k] < 0 ? -c[k] : c[k]
              v = e == 0 ? 11 : -log(e / r) / log(10); if (v > 11) v = 11; if (v < 0) v = 0
              if (v < lre) lre = v
            }
          }
          printf "%s %.1f\n", status, lre
        }')
      status=${line% *}; lre=${line#* }
      total=$((total + 1))
      awk -v l="$lre" 'BEGIN {exit !(l >= 4)}' && pass=$((pass + 1))
      printf '%-9s %-6s %-16s %6s\n' "$name" "$start" "$status" "$lre"
    done
  done
  printf '%d of %d fits with 4 or more correct digits at tolerance %s\n\n' "$pass" "$total" "$tol"
done
