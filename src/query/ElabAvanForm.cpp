// The advanced-operations menu. Each button's precondition and message come in the order the user
// reads them: the first that fails is the one shown.
#include "query/ElabAvanForm.h"

#include "platform/ui/Dialogs.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace bpx::query {

namespace {

constexpr const char *kNonPossibile = "Attenzione: operazione non possibile, ";

// The checks of one command: each a condition that must hold and the message when it does not.
std::vector<std::pair<bool, std::string>> Controlli(const std::string &comando, const StatoElabAvan &s) {
    // Every refusal reads as the common prefix followed by its own ending.
    auto m = [](const char *resto) { return std::string(kNonPossibile) + resto; };
    // Each entry is checked in the listed order. For example, EliminaSuccessiva with concatenata
    // true and livello 0 passes the first check and stops at "query iniziale!", so the bloccata
    // check is never reached.
    if (comando == TElabAvanForm::kCampiVisibili)
        return {{!s.bloccata, m("la Query è bloccata!")}, {!s.concatenata, m("la Query è successiva!")}};
    if (comando == TElabAvanForm::kBloccaQuery) return {{!s.affiancata, m("la Query è affiancata!")}};
    if (comando == TElabAvanForm::kQueryAffiancata) return {{s.bloccata, m("la Query deve essere bloccata!")}};
    if (comando == TElabAvanForm::kTogliQueryAffiancata)
        return {{s.affiancata, m("la Query deve avere almeno un affiancamento!")}};
    if (comando == TElabAvanForm::kPassaPrecedente)
        return {{s.concatenata, m("la Query non è successiva!")}, {s.livello > 0, m("nessuna query precedente!")}};
    if (comando == TElabAvanForm::kEliminaSuccessiva)
        return {{s.concatenata, m("nessuna query successiva presente!")},
                {s.livello > 0, m("query iniziale!")},
                {!s.bloccata, m("query bloccata!")}};
    // A command with no entry, which among the buttons is only PassaSuccessiva, has no checks and
    // is always given.
    return {};
}

} // namespace

TElabAvanForm::TElabAvanForm(QWidget *parent, const std::string &ditta, const StatoElabAvan &stato)
    : QDialog(parent), m_stato(stato) {
    setObjectName("ElabAvanForm");
    setWindowTitle(QString::fromStdString("Elaborazioni avanzate - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    // Each pair is a caption, with & marking its keyboard mnemonic, and its command word. The word
    // also names the button "Button" + word, for scripts.
    const std::pair<const char *, const char *> pulsanti[] = {
        {"&Campi visibili", kCampiVisibili},
        {"&Blocca Query", kBloccaQuery},
        {"&Aggiungi query affiancata", kQueryAffiancata},
        {"&Togli query affiancata", kTogliQueryAffiancata},
        {"Passa a query &precedente", kPassaPrecedente},
        {"Passa a query &successiva", kPassaSuccessiva},
        {"&Elimina query successiva", kEliminaSuccessiva},
    };
    for (const auto &[testo, comando] : pulsanti) {
        auto *b = new QPushButton(QString::fromUtf8(testo), this);
        b->setObjectName(QString("Button") + comando);
        b->setAutoDefault(false);
        const std::string parola = comando;
        // The lambda holds its own copy of the word, so each button sends its own command when
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, parola] { Scegli(parola); });
        layout->addWidget(b);
    }
    layout->addSpacing(8);
    auto *chiudi = new QPushButton("Ch&iudi", this);
    chiudi->setObjectName("ButtonChiudi");
    chiudi->setAutoDefault(false);
    connect(chiudi, &QPushButton::clicked, this, [this] {
        // Closing leaves comando() empty, which the caller reads as "no operation".
        m_comando.clear();
        reject();
    });
    layout->addWidget(chiudi);
}

bool TElabAvanForm::Scegli(const std::string &comando) {
    // The first check that fails shows its warning and returns false. The menu stays open and
    // m_comando keeps its earlier value. Only when every check passes is the command stored and
    // the menu accepted.
    for (const auto &[vale, messaggio] : Controlli(comando, m_stato)) {
        if (vale) continue;
        ui::showWarning(messaggio);
        return false;
    }
    m_comando = comando;
    accept();
    return true;
}

} // namespace bpx::query
