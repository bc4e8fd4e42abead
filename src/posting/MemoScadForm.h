// TMemoScadForm, the result of the batch instalment check: the anomaly lines in a read-only memo, shown
// modal and centred on the desktop.
#pragma once
#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;

namespace bpx {

class TMemoScadForm : public QDialog {
public:
    explicit TMemoScadForm(const std::vector<std::string> &anomalie, QWidget *owner = nullptr);
    std::string Testo() const;

private:
    QPlainTextEdit *m_memoAnomalie = nullptr;
};

} // namespace bpx
