// The frame the agents' and the Enasarco windows share: two lines of explanation, the year with its
// button, a row of commands ending in "Ch&iudi", and a read-only grid on the yearly list. 640 x 480,
// centred, modeless; the position is kept under the window's situation when it closes, and the list's
// working table is released then.
#pragma once
#include "common/Clock.h"

#include <QWidget>

#include <functional>
#include <string>

class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace bpx {

class GrigliaStampe;
class TDataModuleBrinaPX;
class TTabXForm;
namespace tables {
class Table;
}

class FinestraElencoAnnuale : public QWidget {
    Q_OBJECT
public:
    ~FinestraElencoAnnuale() override;
    GrigliaStampe *Griglia() const { return m_griglia; }

protected:
    FinestraElencoAnnuale(QWidget *owner, TDataModuleBrinaPX &dataModule, const Clock &orologio,
                          const std::string &titolo, const char *seconda, int situazione);
    // A command of the row; errors of its action go to an error box.
    void aggiungiComando(const char *nome, const char *testo, std::function<void()> azione);
    // Ends the building: "Ch&iudi", the grid on the list, size, place.
    void completa(tables::Table &elenco, const char *nomeGriglia);
    // The list's working table is let go when the window closes.
    virtual void rilascia() = 0;
    void closeEvent(QCloseEvent *event) override;

    std::string anno() const;
    TTabXForm &store() const;

    TDataModuleBrinaPX &m_dataModule;
    Clock m_orologio;
    QLineEdit *m_editAnno = nullptr;
    GrigliaStampe *m_griglia = nullptr;

private:
    int m_situazione;   // of the window positions (TDataModuleBrinaPX::Situazione)
    QHBoxLayout *m_comandi = nullptr;
    bool m_chiusa = false;
};

} // namespace bpx
