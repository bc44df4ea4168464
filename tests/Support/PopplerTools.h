// Reading printed PDF files back with poppler-utils (pdfinfo, pdftotext):
// a command's standard output, and one field of pdfinfo's report.
#pragma once

#include <array>
#include <cstdio>
#include <string>

// The command's standard output (the command adds 2>&1 to get its errors).
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), n);
    }
    pclose(pipe);
    return output;
}

// The value after "Name:" at the start of one of pdfinfo's lines, blanks
// trimmed; empty when no line has it.
inline std::string PdfInfoField(const std::string& info, const std::string& name) {
    const std::string lines = "\n" + info;
    const std::size_t at = lines.find("\n" + name + ":");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = lines.find_first_not_of(' ', at + name.size() + 2);
    if (start == std::string::npos) {
        return {};
    }
    return lines.substr(start, lines.find('\n', start) - start);
}
