// A scratch folder for SQLite documents, with the sqlite3 program as the
// outside peer: fixtures are built from small scripts, and rows are read
// back as JSON objects of column name to value text.
#pragma once

#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class SQLiteDocumentFixture : public ScratchFolder {
protected:
    // Runs the script through the sqlite3 program on the file and returns
    // what it printed.
    std::string Sql(const std::filesystem::path& file, const std::string& script,
                    const char* mode = "-json") {
        const auto scriptPath = Write("script.sql", script);
        const std::string command = std::string("sqlite3 -bail ") + mode + " '" + file.string() +
                                    "' < '" + scriptPath.string() + "' 2>&1";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
                output.append(buffer, n);
            }
            pclose(pipe);
        }
        return output;
    }

    // The rows of a query; values are the JSON texts (strings keep their
    // quotes). Test data holds no commas or quotes inside values.
    std::vector<std::map<std::string, std::string>> Rows(const std::filesystem::path& file,
                                                         const std::string& query) {
        const std::string json = Sql(file, query + ";\n");
        std::vector<std::map<std::string, std::string>> rows;
        std::size_t at = 0;
        while ((at = json.find('{', at)) != std::string::npos) {
            const std::size_t end = json.find('}', at);
            std::map<std::string, std::string> row;
            std::size_t field = at + 1;
            while (field < end) {
                const std::size_t colon = json.find("\":", field);
                const std::string key = json.substr(field + 1, colon - field - 1);
                std::size_t next = json.find(",\"", colon);
                if (next == std::string::npos || next > end) {
                    next = end;
                }
                row[key] = json.substr(colon + 2, next - colon - 2);
                field = next + 1;
            }
            rows.push_back(row);
            at = end;
        }
        return rows;
    }

    std::string One(const std::filesystem::path& file, const std::string& query) {
        std::string text = Sql(file, query + ";\n", "-list");
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }
};
