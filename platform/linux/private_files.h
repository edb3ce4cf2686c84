// Files only this user may read: the app's data folder, its preference database, screenshots and
// the backend's database hold device ids, lids, api keys and password hashes.
#pragma once

#include <string>

namespace kestrova {

// Creates the folder (and its parents) when missing and sets it to 0700. False with `error` set
// when it cannot be created.
bool MakePrivateDir(const std::string& path, std::string* error = nullptr);

// Creates the file empty with mode 0600 when missing; an existing one is set to 0600.
void MakePrivateFile(const std::string& path);

// The same for an SQLite database file and the journal, WAL and shared-memory files beside it
// (SQLite gives the files it creates later the database file's mode). ":memory:", "" and
// "file:" URIs are left alone.
void MakePrivateDatabase(const std::string& path);

}  // namespace kestrova
