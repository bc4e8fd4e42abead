/*
 * Builds the sort-and-totals dialog from a query answer and writes the user's choices back into
 * the caller's array of per-column codes, which is held by reference. The constructor places each
 * column by its code. A sort position puts it in the key list, in position order; without one, any
 * non-memo column goes to the available list. Separately, a totals flag puts it in the totals
 * list; without one, a numeric type puts it in the numeric list. Items move between paired lists
 * on a double click or Enter, and each item carries its column index. "Aggiorna" rebuilds every
 * code from its grouping part plus the key position, direction and totals flag.
 */
#include "query/OrdETotForm.h"

#include "platform/ui/Dialogs.h"
#include "query/DefinizioneQuery.h"
#include "query/RispostaQuery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <map>

namespace bpx::query {

using tables::FieldType;

namespace {

// A list whose items move on a double click, or on Enter from the keyboard.
class ListaSpostabile : public QListWidget {
public:
    // The move action starts empty and is set by the dialog after construction. Until then a
    // double click does nothing.
    ListaSpostabile(QWidget *parent, const char *nome) : QListWidget(parent) {
        setObjectName(nome);
        connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) {
            if (sposta) sposta();
        });
    }
    std::function<void()> sposta;

protected:
    // Enter or Return moves the current item only when a move action is set. The key is then
    // accepted, so it does not reach the dialog. Other keys, and Enter with no action, keep the
    // normal list behaviour.
    void keyPressEvent(QKeyEvent *event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && sposta) {
            sposta();
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

// The item is created with the list as its parent, which appends it and gives the list ownership.
// AggiornaClick reads back the column index stored in Qt::UserRole, so items are matched by
// column, not by their possibly repeated names.
void Aggiungi(QListWidget *lista, const std::string &nome, int colonna) {
    auto *voce = new QListWidgetItem(QString::fromStdString(nome), lista);
    voce->setData(Qt::UserRole, colonna);
}

} // namespace

// m_colonne is capped at 256, the size of the code array, so every column index used below stays
// inside m_codici.
TOrdETotForm::TOrdETotForm(QWidget *parent, const std::string &ditta, const RispostaQuery &risposta,
                           std::array<int, 256> &codici)
    : DialogoQuery(parent), m_codici(codici), m_colonne(std::min(risposta.numeroColonne(), 256)) {
    setObjectName("OrdETotForm");
    setWindowTitle(QString::fromStdString("Ordinamento e Totali - Ditta: " + ditta));
    auto *layout = new QVBoxLayout(this);
    auto *griglia = new QGridLayout;
    auto *disponibili = new ListaSpostabile(this, "ListDisponibili");
    auto *chiave = new ListaSpostabile(this, "ListChiave");
    auto *numerici = new ListaSpostabile(this, "ListNumerici");
    auto *totali = new ListaSpostabile(this, "ListTotali");
    m_disponibili = disponibili;
    m_chiave = chiave;
    m_numerici = numerici;
    m_totali = totali;
    const std::pair<const char *, QListWidget *> liste[] = {
        {"Campi disponibili:", m_disponibili}, {"Chiave:", m_chiave}, {"Campi numerici:", m_numerici}, {"Campi con totali:", m_totali}};
    // The four lists sit in a two-by-two grid, each under its label. Entry i takes column i % 2,
    // with its label in row (i / 2) * 2 and its list in the row below. So "Campi con totali:" (i =
    // 3) has its label in row 2 and its list in row 3, column 1.
    for (int i = 0; i < 4; ++i) {
        griglia->addWidget(new QLabel(liste[i].first, this), (i / 2) * 2, i % 2);
        griglia->addWidget(liste[i].second, (i / 2) * 2 + 1, i % 2);
    }
    for (ListaSpostabile *l : {disponibili, chiave, numerici, totali}) l->sposta = [this, l] { Sposta(l); };
    layout->addLayout(griglia, 1);
    auto *criterio = new QGroupBox("Criterio di ordinamento:", this);
    criterio->setObjectName("RadioGroupCriterio");
    auto *scelte = new QHBoxLayout(criterio);
    auto *crescente = new QRadioButton("Crescente", criterio);
    m_decrescente = new QRadioButton("Decrescente", criterio);
    scelte->addWidget(crescente);
    scelte->addWidget(m_decrescente);
    layout->addWidget(criterio);
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    auto *aggiorna = new QPushButton("&Aggiorna", this);
    aggiorna->setObjectName("ButtonAggiorna");
    auto *chiudi = new QPushButton("Ch&iudi", this);
    chiudi->setObjectName("ButtonChiudi");
    for (QPushButton *b : {aggiorna, chiudi}) {
        b->setAutoDefault(false);
        fondo->addWidget(b);
    }
    layout->addLayout(fondo);
    connect(aggiorna, &QPushButton::clicked, this, [this] { AggiornaClick(); });
    connect(chiudi, &QPushButton::clicked, this, &DialogoQuery::Annulla);

    // std::map keeps positions sorted, so the key list is filled in sort order whatever the column
    // order. A column with position 2 lands after one with position 1 even when it comes first in
    // the answer.
    std::map<int, int> inChiave;   // sort position -> column
    bool discendente = false;
    for (int c = 0; c < m_colonne; ++c) {
        const int codice = m_codici[static_cast<size_t>(c)];
        const std::string &nome = risposta.nomeColonna(c);
        const FieldType tipo = risposta.tipoColonna(c);
        // There is one direction for the whole dialog: it starts as descending when any column's
        // code is descending.
        discendente = discendente || Raggruppa::Discendente(codice);
        // A column with a sort position goes to the key. Otherwise it is offered as available
        // unless it is a memo, so a memo column without a position appears in neither list.
        if (Raggruppa::PosizioneOrdinamento(codice) != 0) inChiave[Raggruppa::PosizioneOrdinamento(codice)] = c;
        else if (tipo != FieldType::Memo) Aggiungi(m_disponibili, nome, c);
        const bool numerico = tipo == FieldType::SmallInt || tipo == FieldType::Integer || tipo == FieldType::Float ||
                              tipo == FieldType::Currency || tipo == FieldType::Bcd;
        // Independently of the key, a totalled column goes to the totals list and any other
        // numeric type to the numeric list. A column can therefore appear in one list of each
        // pair.
        if (Raggruppa::Totalizzato(codice)) Aggiungi(m_totali, nome, c);
        else if (numerico) Aggiungi(m_numerici, nome, c);
    }
    for (const auto &[posto, c] : inChiave) Aggiungi(m_chiave, risposta.nomeColonna(c), c);
    (discendente ? m_decrescente : crescente)->setChecked(true);
    // Giving each non-empty list a current row lets Enter move an item before any click.
    for (QListWidget *l : {m_disponibili, m_chiave, m_numerici, m_totali})
        if (l->count() > 0) l->setCurrentRow(0);
    resize(520, 440);
}

// Finds a list by the object name set in the constructor, such as "ListChiave". It returns nullptr
// for an unknown name.
QListWidget *TOrdETotForm::lista(const char *nome) const { return findChild<QListWidget *>(nome); }

std::vector<std::string> TOrdETotForm::Voci(const QListWidget *lista) {
    std::vector<std::string> v;
    for (int i = 0; i < lista->count(); ++i) v.push_back(lista->item(i)->text().toStdString());
    return v;
}

// The pairs are available with key and numeric with totals. Any list other than the first three,
// that is the totals list, maps to the numeric one.
QListWidget *TOrdETotForm::Compagna(QListWidget *l) const {
    if (l == m_disponibili) return m_chiave;
    if (l == m_chiave) return m_disponibili;
    if (l == m_numerici) return m_totali;
    return m_numerici;
}

void TOrdETotForm::Sposta(QListWidget *da) {
    QListWidgetItem *voce = da->currentItem();
    if (!voce) return;
    QListWidget *a = Compagna(da);
    // A move into the key is refused while the key already holds more than 30 items. Moves out of
    // it are not limited.
    if (a == m_chiave && m_chiave->count() > 30) {
        ui::showWarning(kTroppiCampi);
        return;
    }
    // takeItem detaches the item and addItem hands it to the partner list with its column index
    // intact. Appending at the end makes the key order the order of the moves.
    a->addItem(da->takeItem(da->row(voce)));
    a->setCurrentRow(a->count() - 1);
}

void TOrdETotForm::AggiornaClick() {
    const bool discendente = m_decrescente->isChecked();
    std::map<int, int> posizione;   // column -> position in the key, from 1
    // Key positions count from 1 in list order, so the third item of the key gets 3.
    for (int i = 0; i < m_chiave->count(); ++i) posizione[m_chiave->item(i)->data(Qt::UserRole).toInt()] = i + 1;
    std::vector<bool> totale(static_cast<size_t>(m_colonne), false);
    for (int i = 0; i < m_totali->count(); ++i) totale[static_cast<size_t>(m_totali->item(i)->data(Qt::UserRole).toInt())] = true;
    // Each code keeps its grouping part and gets sort and totals added on top. With a grouping
    // part of 3, key position 2, descending and totalled, the new code is 3 + 10000 + 200 + 10 =
    // 10213. A column outside the key gets neither a position nor the descending 10000.
    for (int c = 0; c < m_colonne; ++c) {
        int &codice = m_codici[static_cast<size_t>(c)];
        int nuovo = Raggruppa::Raggruppamento(codice);
        if (const auto p = posizione.find(c); p != posizione.end()) nuovo += (discendente ? 10000 : 0) + p->second * 100;
        if (totale[static_cast<size_t>(c)]) nuovo += 10;
        codice = nuovo;
    }
    Conferma();
}

} // namespace bpx::query
