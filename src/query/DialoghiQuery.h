// The small dialogs of the query window: the date of F10 (TAraDataForm) and the condition editor of F9
// (TEditCondForm). The value of F10 for other fields is the shared TAraIn1Form.
#pragma once
#include "platform/ui/InputDialogs.h"

#include <QDialog>

#include <string>

class QBoxLayout;
class QPlainTextEdit;
class QPushButton;

namespace bpx::query {

// The OK / Annulla row at the foot of the query tool's dialogs, added to the dialog's layout: "OKBtn" and
// "CancelBtn", the latter answering a script's Cancel.
struct PulsantiOkAnnulla {
    QPushButton *ok;
    QPushButton *annulla;
};
PulsantiOkAnnulla AggiungiPulsantiOkAnnulla(QWidget *dialogo, QBoxLayout *layout);

// A push button of the query tool's windows, named for scripts; it does not turn into the default button
// when it takes the focus, so that Enter keeps the meaning the window gives it.
QPushButton *Pulsante(QWidget *parent, const char *nome, const char *testo);

// A dialog of the query tool with the product's modal results: exec() gives 1 after Conferma, 2 after
// Annulla or when the window is closed any other way.
class DialogoQuery : public QDialog {
public:
    using QDialog::QDialog;
    int exec() override;
    void Conferma();
    void Annulla();

protected:
    int m_risultato = 2;
};

class TAraDataForm : public ui::AraInDialog {
public:
    explicit TAraDataForm(QWidget *parent = nullptr);
};

class TEditCondForm : public DialogoQuery {
public:
    static constexpr int kLunghezzaMassima = 1024;

    explicit TEditCondForm(QWidget *parent = nullptr);
    void setCondizione(const std::string &testo);
    // The text as typed, every CR and LF removed.
    std::string condizione() const;

private:
    QPlainTextEdit *m_memo;
};

} // namespace bpx::query
