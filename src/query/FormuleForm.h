// The formula dialog (F7): a formula over the definition's fields, with SQL aggregates or one of the
// procedural functions, and the name of its answer column.
#pragma once
#include "query/DialoghiQuery.h"
#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace bpx::query {

class TFormuleForm : public DialogoQuery {
public:
    static constexpr const char *kFormulaNonImpostata = "Formula non impostata!";

    // campi: the Nome of every definition row of kind 0 or 1; corrente: the current row's.
    TFormuleForm(QWidget *parent, const std::string &ditta, const std::vector<std::string> &campi, const std::string &corrente);
    // exec(): 1 with a formula, 2 otherwise
    bool OKClick();
    void AggiungiCampoClick();
    // "(CALC (" formula ")" [" AS " name] ")"
    std::string testo() const;
    // What a formula may use, as the dialog lists it.
    static const char *TestoAiuto();

private:
    QComboBox *m_campi;
    QLineEdit *m_formula, *m_nome;
};

} // namespace bpx::query
