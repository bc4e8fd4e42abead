// The parameter store every call opens first: who the caller is (user, company), the user's parameters
// kept for the length of the call in an in-memory key/value table, the company and user database
// connections, and the company-wide settings table TABX. Never shown; lives as long as the call or the
// modeless window that created it.
#pragma once
#include "platform/firebird/Firebird.h"
#include "settings/TabScript.h"   // TABSCRIPT, which the store completes on its user database

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace bpx {

// One entry of MemTabX. Empty fields are empty optionals (and the empty date). The user field holds the
// whole unsigned 32-bit user number.
struct VoceMemTabX {
    long long Codice = 0;                 // auto-increment, from 1
    std::string Tipo;                     // "SFT", "LST", "TBX"
    std::string Nome;
    std::optional<long long> Numero;
    std::string Testo;
    Date Data;
    std::string Memo;
    std::optional<std::int16_t> Livello1;
    std::optional<std::int16_t> Livello2;
    std::optional<std::uint32_t> Utente;
};

class TTabXForm {
public:
    enum class Modo { Database = 0, Ini = 1, Nessuna = 3 };

    // programDir: the program directory (user database under "user/", pictures under "Grafica/");
    // empty means ProgramDir().
    explicit TTabXForm(Modo modo = Modo::Database, const std::string &programDir = {});
    ~TTabXForm();
    TTabXForm(const TTabXForm &) = delete;
    TTabXForm &operator=(const TTabXForm &) = delete;

    // The program directory of the installation: BRINAPX_HOME when set, else the folder of the executable.
    static std::string ProgramDir();
    const std::string &programDir() const;

    void SetUserPerNum(std::uint32_t numero);
    std::uint32_t GetNumUser() const;
    std::string GetNomeUser() const;
    // The number bound by SetUserPerNum has its row among the users (false as well when the users could
    // not be read at all).
    bool UtenteRegistrato() const;
    std::string GetPasswordUser() const;
    std::string GetDitta() const;
    Modo modo() const;

    std::string CaricaParametro(const std::string &nome);
    void ScriviParametroCorvale(const std::string &ditta, const std::string &nome, const std::string &valore);
    void ScriviCorvale(std::uint32_t numero);
    void CaricaCorvale() {}

    // MemTabX. All arguments are texts; an empty text leaves the field empty.
    void Inserisci(const std::string &tipo, const std::string &nome, const std::string &utente,
                   const std::string &livello2, const std::string &livello1, const std::string &memo,
                   const std::string &data, const std::string &testo, const std::string &numero);
    std::string GetV(const std::string &nome) const;
    const std::vector<VoceMemTabX> &MemTabX() const;

    bool ConnettiDatabase0(const std::string &percorso);
    bool ConnettiDatabase1(const std::string &nome);
    bool ConnettiDatabase2(const std::string &nome);
    bool ConnettiDatabase3(const std::string &nome);
    bool ConnettiDatabase4(const std::string &nome);
    bool ConnettiDatabase5(const std::string &nome);

    std::string ValoreTabX(const std::string &nome, bool perUtente);
    bool SettaValoreTabX(const std::string &nome, const std::string &testo, bool perUtente);
    bool ScritturaHandleDiApertura(std::uint32_t idFinestra, long long handle);
    bool VerificaPasswordUser(const std::string &nome, const std::string &password);

    firebird::Database &IBDatabase1();
    firebird::Transaction &IBTransaction1();
    firebird::Database &IBDatabase(int n);          // 1..5
    firebird::Transaction &IBTransaction(int n);    // 1..5
    firebird::Database &IBDatabaseUser();
    firebird::Transaction &IBTransactionUser();

    std::string PercorsoVerde() const;              // programDir + "Grafica/Verde.bmp"
    std::string PercorsoRosso() const;

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

} // namespace bpx
