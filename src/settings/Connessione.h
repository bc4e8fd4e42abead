// Opening a Firebird database from a folder and a file name, guided by "dati.ini" beside the database,
// and creating the database only when the file is really missing; and the attachments a process keeps
// between calls.
#pragma once
#include "platform/firebird/Firebird.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace bpx {

// What a database made by the routine must hold before anyone else sees it; runs on the new database,
// connected, and throws on failure.
using PreparaDatabase = std::function<void(firebird::Database &)>;

// Open-or-create. folder ends with a separator (backslashes accepted); an empty file means "archivio.fdb".
// user/password empty: "SYSDBA" and the deployment's administrator password.
// A local database is made under a name of its own beside the final one, given what prepara puts in it,
// and only then moved to its name: a creation cut short (a killed process, a full disk) leaves no half
// made database where the next call would find it, and of two processes creating it at once the second
// opens the first one's. A database on a server is prepared right after its creation.
bool ApriOCreaDatabase(firebird::Database &db, const std::string &cartella, const std::string &file,
                       QWidget *owner = nullptr, const std::string &utente = {},
                       const std::string &password = {}, const PreparaDatabase &prepara = {});

// An attachment kept between the calls of one process, under a key (the folder and file it was opened
// from): attaching costs far more than the reads of a call. Each call still starts its own transactions,
// so it sees what others committed. On every request the kept attachment is checked: a broken one, or
// one whose local file was replaced or removed since, is opened again once through apri, without a word.
// completa runs on an attachment until it succeeds once (what is checked once per database, not per
// call). When apri fails the database returned is not connected and nothing is kept.
// The attachments are released by RilasciaDatabaseTenuti, which also runs when the library is unloaded
// or the process ends.
std::shared_ptr<firebird::Database> DatabaseTenuto(const std::string &chiave,
                                                   const std::function<bool(firebird::Database &)> &apri,
                                                   const std::function<bool(firebird::Database &)> &completa);
void RilasciaDatabaseTenuti();

// Every database name the routine tries, in order (for diagnostics and tests). Null to stop observing.
void OsservaTentativiConnessione(std::function<void(const std::string &nome)> osservatore);

} // namespace bpx
