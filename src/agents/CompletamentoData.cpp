/*
 * Completes a date typed as dd/MM/yyyy and reports either the completed text or a span to select,
 * working only at text lengths 2, 5 and 8. CampoData calls CompletaDataDigitata after each key
 * that inserted a character and applies the result to its text or its selection.
 */
#include "agents/CompletamentoData.h"

#include "common/ItalianFormat.h"

#include <QKeyEvent>

#include <cstdio>

namespace bpx {

namespace {
// Zero-pads a number to two digits, so 3 becomes "03".
std::string dueCifre(long long n) {
    char s[8];
    std::snprintf(s, sizeof s, "%02lld", n);
    return s;
}

// The part before the first '/' of t (or all of it).
std::string primaParte(const std::string &t) { return t.substr(0, t.find('/')); }
} // namespace

EsitoCompletamento CompletaDataDigitata(const std::string &testo) {
    EsitoCompletamento e;
    e.testo = testo;
    // For example, "3/" parses as 3 and becomes "03/", and "12" becomes "12/".
    if (testo.size() == 2) {
        const std::optional<long long> giorno = parseInteger(primaParte(testo));
        // A day such as "45" selects the whole text.
        if (!giorno || *giorno < 1 || *giorno > 31) {
            e.inizioSelezione = 0;
            e.lunghezzaSelezione = static_cast<int>(testo.size());
            return e;
        }
        e.testo = dueCifre(*giorno) + "/";
    } else if (testo.size() == 5) {
        const std::size_t barra = testo.find('/');
        // Text with no slash is left alone, with nothing selected.
        if (barra == std::string::npos) return e;
        const std::string resto = testo.substr(barra + 1);
        const std::optional<long long> mese = parseInteger(primaParte(resto));
        if (!mese || *mese < 1 || *mese > 12) {
            e.inizioSelezione = static_cast<int>(barra + 1);
            e.lunghezzaSelezione = static_cast<int>(resto.size());
            return e;
        }
        e.testo = testo.substr(0, barra + 1) + dueCifre(*mese) + "/";
    } else if (testo.size() == 8) {
        // The last slash marks the year, so "03/04/24" gives "24".
        const std::size_t barra = testo.rfind('/');
        if (barra == std::string::npos) return e;
        const std::string anno = testo.substr(barra + 1);
        const std::optional<long long> n = parseInteger(anno);
        // A year part of three characters, as in "03/4/245", is selected.
        if (!n || anno.size() != 2) {
            e.inizioSelezione = static_cast<int>(barra + 1);
            e.lunghezzaSelezione = static_cast<int>(anno.size());
            return e;
        }
        if (*n == 19 || *n == 20) return e;   // the user is typing a four-digit year
        // The cut is at 50: 49 becomes 2049 and 50 becomes 1950.
        e.testo = testo.substr(0, barra + 1) + (*n >= 50 ? "19" : "20") + anno;
    } else {
        return e;
    }
    e.completato = e.testo != testo;
    return e;
}

CampoData::CampoData(QWidget *parent) : QLineEdit(parent) { setMaxLength(10); }

void CampoData::keyPressEvent(QKeyEvent *event) {
    // The base class handles the key first, so text() already holds the new character.
    QLineEdit::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    // Without this, Backspace from "03/" would leave "03", which would be completed again at
    // length 2.
    case Qt::Key_Right: return;
    default: break;
    }
    // Keys that insert nothing, such as Shift, skip completion.
    if (event->text().isEmpty()) return;
    const EsitoCompletamento e = CompletaDataDigitata(text().toStdString());
    // A selection takes precedence, and the text stays as typed so the wrong part can be
    // overtyped.
    if (e.inizioSelezione >= 0) {
        setSelection(e.inizioSelezione, e.lunghezzaSelezione);
    } else if (e.completato) {
        setText(QString::fromStdString(e.testo));
        setCursorPosition(static_cast<int>(text().size()));
    }
}

} // namespace bpx
