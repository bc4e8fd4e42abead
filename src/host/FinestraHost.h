// The host window of bpx gui: the library's exports that the loaded library really has, as menu entries
// grouped by subject; each asks its arguments in a small dialog and calls the export for the user chosen
// at start, showing the result and the buffer in the window's log.
#pragma once
#include "host/Esportazioni.h"
#include "host/Libreria.h"

#include <QMainWindow>

#include <cstdint>
#include <string>

class QPlainTextEdit;

namespace bpx::host {

class FinestraHost : public QMainWindow {
public:
    FinestraHost(Libreria &libreria, std::string home, std::uint32_t utente, const std::string &ditta,
                 const std::string &nomeUtente);

    // The exports of the table that the library has, in the order of the menus.
    int funzioniDisponibili() const { return m_disponibili; }

private:
    void CreaMenu();
    void EseguiFunzione(const Esportazione &e);
    void Registra(const std::string &riga);

    Libreria &m_libreria;
    std::string m_home;
    std::uint32_t m_utente;
    int m_disponibili = 0;
    QPlainTextEdit *m_registro = nullptr;
};

} // namespace bpx::host
