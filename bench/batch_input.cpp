// Writes the generated batch of the batch benchmarks as CSV, one specimen per line (the standard
// first): tintrate_batch_input COUNT > batch.csv writes the standard and COUNT samples, 43
// reflectances in percent from 360 to 780 nm each.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tintrate_batch_input COUNT\n");
    return 2;
  }
  const long long count = std::atoll(argv[1]);
  std::string text = "name";
  for (int k = 0; k < 43; ++k) {
    text += ',';
    text += std::to_string(360 + 10 * k);
  }
  text += "\n";
  char buffer[32];
  for (long long s = 0; s <= count; ++s) {
    if (s == 0) {
      text += "standard";
    } else {
      text += 's';
      text += std::to_string(s);
    }
    for (int k = 0; k < 43; ++k) {
      const double nm = 360.0 + 10.0 * k;
      const double v =
          15.0 + static_cast<double>(s % 23) +
          50.0 * std::exp(-std::pow((nm - 450.0 - static_cast<double>(s % 257)) / 85.0, 2.0));
      text += ',';
      text.append(buffer,
                  std::to_chars(buffer, buffer + sizeof buffer, std::round(v * 1e4) / 1e4).ptr);
    }
    text += '\n';
    if (text.size() > (1 << 20)) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
