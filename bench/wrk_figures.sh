# Figures from wrk's output, for the service benchmarks (sourced).

# The median of numbers, one a line (the lower middle one of an even count).
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# wrk's latency ("812.00us", "3.20ms", "1.02s") in milliseconds.
ms() { awk '{v = $1 + 0; if ($1 ~ /us$/) v /= 1000; else if ($1 ~ /[^m]s$/) v *= 1000; printf "%.2f\n", v}'; }
