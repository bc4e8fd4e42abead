// Opening a Firebird database from a folder and a file name, guided by "dati.ini" beside the database,
// and creating the database only when the file is really missing.
#pragma once
#include "platform/firebird/Firebird.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace bpx {

// Open-or-create. folder ends with a separator (backslashes accepted); an empty file means "archivio.fdb".
// user/password empty: "SYSDBA" and the deployment's administrator password.
bool ApriOCreaDatabase(firebird::Database &db, const std::string &cartella, const std::string &file,
                       QWidget *owner = nullptr, const std::string &utente = {},
                       const std::string &password = {});

// Every database name the routine tries, in order (for diagnostics and tests). Null to stop observing.
void OsservaTentativiConnessione(std::function<void(const std::string &nome)> osservatore);

} // namespace bpx
