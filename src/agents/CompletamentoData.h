// Completion of a date while it is typed ("dd/MM/yyyy"): after the day, the month and a two-digit year
// the text is completed and the caret goes to the end; a wrong part is selected for retyping.
#pragma once
#include <QLineEdit>

#include <string>

namespace bpx {

struct EsitoCompletamento {
    std::string testo;
    bool completato = false;       // the text changed: caret to the end
    int inizioSelezione = -1;      // >= 0: a wrong part to select
    int lunghezzaSelezione = 0;
};

// Applied after each character typed: at 2 characters the day (1-31) becomes "dd/", at 5 the month
// (1-12) "dd/MM/", at 8 a year of two digits other than 19 and 20 gets its century (50 and above
// 19xx, below 20xx).
EsitoCompletamento CompletaDataDigitata(const std::string &testo);

// A date field (at most 10 characters) that completes what is typed; Backspace, Delete and the left
// and right arrows leave the text alone.
class CampoData : public QLineEdit {
    Q_OBJECT
public:
    explicit CampoData(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace bpx
