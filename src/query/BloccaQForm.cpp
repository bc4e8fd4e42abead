// The lock dialog. Its states and transitions follow the two check boxes: "Query bloccata" alone is a
// simple lock, with "Blocco con chiave" a lock with a key. The key is kept only scrambled; a wrong key
// changes nothing.
#include "query/BloccaQForm.h"

#include "common/Cp1252.h"
#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace bpx::query {

namespace {

// Two complementary masks: every bit of a character belongs to exactly one of them.
constexpr unsigned kMaschera1 = 0x5A;
constexpr unsigned kMaschera2 = 0xA5;
// Compile-time proof that the masks are complementary: together they cover all eight bits, with no
// bit in both.
static_assert((kMaschera1 ^ kMaschera2) == 0xFF && (kMaschera1 & kMaschera2) == 0);

// Takes the mask-1 bits from a and the mask-2 bits from b, complements the result and keeps 8
// bits. For a = 0xFF and b = 0: 0x5A gives 0xA5, that is 165. For a = b = 0 the result is 255.
unsigned Mescola(unsigned char a, unsigned char b) { return ~((a & kMaschera1) | (b & kMaschera2)) & 0xFFu; }

// The key as the host's characters: what the six characters and the equal-characters test count.
std::string Byte(const std::string &chiave) { return utf8ToCp1252(chiave); }

// An empty string is not counted as all equal, and a single character is.
bool TuttiUguali(const std::string &b) {
    return !b.empty() && std::all_of(b.begin(), b.end(), [&](char c) { return c == b.front(); });
}

} // namespace

// Only the first lock row counts: an empty Condizione means a simple lock, and any text means a
// lock with a key. With no lock row the key is cleared and the state is Nessuno. Passing a null
// chiave skips returning the key.
StatoBlocco LeggiStatoBlocco(const Definizione &righe, std::string *chiave) {
    for (const RigaDefinizione &r : righe) {
        if (!r.tipo(TipoRiga::Blocco)) continue;
        if (chiave) *chiave = r.condizione;
        return r.condizione.empty() ? StatoBlocco::Semplice : StatoBlocco::ConChiave;
    }
    if (chiave) chiave->clear();
    return StatoBlocco::Nessuno;
}

// Each byte is paired with the one before it, and the first byte wraps to the last. For bytes b0
// b1 b2 the result is "M(b2,b0) M(b0,b1) M(b1,b2)". An empty key gives an empty string. A one-byte
// key pairs the byte with itself, so 0 gives "255".
std::string ChiaveCriptata(const std::string &chiave) {
    const std::string b = Byte(chiave);
    std::string out;
    const size_t n = b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char prima = static_cast<unsigned char>(i == 0 ? b[n - 1] : b[i - 1]);
        out += (i ? " " : "") + std::to_string(Mescola(prima, static_cast<unsigned char>(b[i])));
    }
    return out;
}

TBloccaQForm::TBloccaQForm(QWidget *parent, bool &bloccata, const std::string &ditta, tables::Table &definizione)
    : DialogoQuery(parent), m_bloccata(bloccata), m_definizione(definizione) {
    setObjectName("BloccaQForm");
    setWindowTitle(QString::fromStdString("Elaborazione Blocco/Sblocco query - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    m_checkBloccata = new QCheckBox("Query bloccata", this);
    m_checkBloccata->setObjectName("CheckBoxBloccata");
    m_checkChiave = new QCheckBox("Blocco con chiave", this);
    m_checkChiave->setObjectName("CheckBoxChiave");
    m_panelChiave = new QWidget(this);
    m_panelChiave->setObjectName("PanelChiave");
    auto *pannello = new QHBoxLayout(m_panelChiave);
    pannello->addWidget(new QLabel("Chiave:", m_panelChiave));
    m_editChiave = new QLineEdit(m_panelChiave);
    m_editChiave->setObjectName("EditChiave");
    m_editChiave->setMaxLength(6);
    pannello->addWidget(m_editChiave);
    m_buttonAccetta = new QPushButton("&Accetta chiave", m_panelChiave);
    m_buttonAccetta->setObjectName("ButtonAccetta");
    m_buttonAccetta->setAutoDefault(false);
    pannello->addWidget(m_buttonAccetta);
    layout->addWidget(m_checkBloccata);
    layout->addWidget(m_checkChiave);
    layout->addWidget(m_panelChiave);
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("OKBtn");
    ok->setAutoDefault(false);
    auto *annulla = new QPushButton("Annulla", this);
    annulla->setObjectName("CancelBtn");
    annulla->setAutoDefault(false);
    ui::setRoleName(annulla, "Cancel");
    fondo->addWidget(ok);
    fondo->addWidget(annulla);
    layout->addLayout(fondo);

    // With a keyed lock, both boxes start checked and disabled and the key panel is shown. They
    // stay that way until ButtonAccettaClick accepts the stored key. A simple lock shows the key
    // box unchecked and hides the panel.
    m_stato = LeggiStatoBlocco(LeggiDefinizione(m_definizione), &m_chiaveMemorizzata);
    m_checkBloccata->setChecked(m_stato != StatoBlocco::Nessuno);
    m_checkChiave->setChecked(m_stato == StatoBlocco::ConChiave);
    m_checkChiave->setVisible(m_stato != StatoBlocco::Nessuno);
    m_panelChiave->setVisible(m_stato == StatoBlocco::ConChiave);
    m_checkBloccata->setEnabled(m_stato != StatoBlocco::ConChiave);
    m_checkChiave->setEnabled(m_stato != StatoBlocco::ConChiave);

    // Unchecking the lock hides the key box. OKClick ignores a hidden key box even when it is
    // checked.
    connect(m_checkBloccata, &QCheckBox::toggled, this, [this](bool on) { m_checkChiave->setVisible(on); });
    connect(m_checkChiave, &QCheckBox::toggled, this, [this](bool on) {
        m_panelChiave->setVisible(on);
        m_checkBloccata->setEnabled(!on);
    });
    connect(m_buttonAccetta, &QPushButton::clicked, this, [this] { ButtonAccettaClick(); });
    connect(ok, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(annulla, &QPushButton::clicked, this, &DialogoQuery::Annulla);
}

// Checks run in order: empty, then six characters (counted as QString units), then all bytes
// equal. With a stored key, a match unlocks the key box and freezes the entry. Without one the key
// is only marked valid, and OKClick is what writes it.
void TBloccaQForm::ButtonAccettaClick() {
    const std::string chiave = m_editChiave->text().toStdString();
    const std::string b = Byte(chiave);
    if (chiave.empty()) {
        ui::showWarning(kInserireChiave);
        return;
    }
    if (QString::fromStdString(chiave).size() != 6) {
        ui::showWarning(kSeiCaratteri);
        return;
    }
    if (TuttiUguali(b)) {
        ui::showWarning(kCaratteriUguali);
        return;
    }
    if (m_stato == StatoBlocco::ConChiave) {
        if (ChiaveCriptata(chiave) != m_chiaveMemorizzata) {
            ui::showWarning(kChiaveErrata);
            return;
        }
        m_chiaveValida = true;
        m_checkChiave->setEnabled(true);
        m_editChiave->setReadOnly(true);
        m_editChiave->setStyleSheet("background-color: #3A6EA5; color: white;");   // clBackground
        m_buttonAccetta->setEnabled(false);
        return;
    }
    m_chiaveValida = true;
    ui::showInformation(kNuovaChiave);
}

// A key that can be stored: six characters (so that it can be accepted again later), not all equal.
bool TBloccaQForm::ChiaveUtilizzabile(bool ancheLunghezza) const {
    // With ancheLunghezza false only emptiness and equal bytes are checked. In this file it is
    // called only with true.
    const std::string chiave = m_editChiave->text().toStdString();
    if (chiave.empty() || TuttiUguali(Byte(chiave))) return false;
    return !ancheLunghezza || QString::fromStdString(chiave).size() == 6;
}

// The new state is a keyed lock only when the key box is visible and checked, and otherwise
// follows the lock box. An unchanged state closes the dialog without writing anything.
void TBloccaQForm::OKClick() {
    m_risultato = 1;
    const StatoBlocco nuovo = !m_checkChiave->isHidden() && m_checkChiave->isChecked() ? StatoBlocco::ConChiave
                              : m_checkBloccata->isChecked()                              ? StatoBlocco::Semplice
                                                                                          : StatoBlocco::Nessuno;
    if (nuovo != m_stato) {
        Definizione righe = LeggiDefinizione(m_definizione);
        // A new row takes the number after the last row's numero, or 1 when the definition is
        // empty.
        const int prossimo = righe.empty() ? 1 : righe.back().numero + 1;
        auto rigaBlocco = [&]() -> RigaDefinizione * {
            for (RigaDefinizione &r : righe)
                if (r.tipo(TipoRiga::Blocco)) return &r;
            return nullptr;
        };
        // Removes every lock row, or, when soloConChiave is set, only the lock rows that carry a
        // key.
        auto togli = [&](bool soloConChiave) {
            std::erase_if(righe, [&](const RigaDefinizione &r) {
                return r.tipo(TipoRiga::Blocco) && (!soloConChiave || !r.condizione.empty());
            });
        };
        bool cambia = true;
        // Leaving a keyed lock needs the key to have been accepted. Each warning branch skips the
        // write, and the dialog is still accepted below with m_bloccata unchanged.
        if (m_stato == StatoBlocco::ConChiave && !m_chiaveValida) {
            ui::showWarning(kChiaveNonValida);
            cambia = false;
        } else if (nuovo == StatoBlocco::ConChiave && !ChiaveUtilizzabile(true)) {
            // a key of another length could never be accepted again: the query could not be unlocked
            ui::showWarning(kChiaveNonValida);
            cambia = false;
        } else if (m_stato == StatoBlocco::Nessuno) {
            const std::string chiave = nuovo == StatoBlocco::ConChiave ? ChiaveCriptata(m_editChiave->text().toStdString()) : "";
            righe.push_back({prossimo, kQueryBloccata, static_cast<int>(TipoRiga::Blocco), chiave});
        } else if (nuovo == StatoBlocco::Nessuno) {
            // From a keyed lock, only rows carrying a key are removed. From a simple lock, every
            // lock row is removed.
            togli(m_stato == StatoBlocco::ConChiave);
        } else if (RigaDefinizione *r = rigaBlocco()) {
            // the lock row that gives the state, also when a chain row follows it
            r->condizione = nuovo == StatoBlocco::ConChiave ? ChiaveCriptata(m_editChiave->text().toStdString()) : "";
        }
        if (cambia) {
            // The whole definition is rewritten, and the caller's flag follows the new state.
            ScriviDefinizione(m_definizione, righe);
            m_bloccata = nuovo != StatoBlocco::Nessuno;
        }
    }
    accept();
}

} // namespace bpx::query
