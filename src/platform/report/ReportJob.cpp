// Print job of the report engine (see ReportJob.h).
#include "platform/report/ReportJob.h"

#include "common/Clock.h"

#include <cstdlib>

namespace bpx::report {

struct ReportJob::Impl {
    explicit Impl(const Clock &c, JobSettings s) : clock(c), settings(std::move(s)) {}
    Clock clock;
    JobSettings settings;
    std::function<void()> onVariables;
    std::function<void()> onFields;
    bool eventsEnabled = false;
    int pages = 0;
    std::string error;
    std::string pdf;
};

ReportJob::ReportJob(const Clock &clock, JobSettings settings)
    : m_impl(std::make_unique<Impl>(clock, std::move(settings))) {}
ReportJob::~ReportJob() = default;

void ReportJob::defineVariableStart() {}
void ReportJob::defineVariable(const std::string &, const std::string &, FieldType) {}
void ReportJob::defineFieldStart() {}
void ReportJob::defineField(const std::string &, const std::string &, FieldType) {}
void ReportJob::defineSumVariable(const std::string &, const std::string &) {}
void ReportJob::setDefineVariablesHandler(std::function<void()> handler) { m_impl->onVariables = std::move(handler); }
void ReportJob::setDefineFieldsHandler(std::function<void()> handler) { m_impl->onFields = std::move(handler); }
void ReportJob::setDefinitionEventsEnabled(bool on) { m_impl->eventsEnabled = on; }
int ReportJob::printWithBoxStart(ProjectType, const std::string &, Destination, BoxType, QWidget *,
                                 const std::string &) { return kOk; }
void ReportJob::printSetOption(PrintOption, int) {}
int ReportJob::printOptionsDialog(QWidget *, const std::string &) { return kOk; }
int ReportJob::printSetBoxText(const std::string &, int) { return kOk; }
int ReportJob::print() { return kOk; }
int ReportJob::printFields() { return kOk; }
int ReportJob::printFieldsEnd() { return kOk; }
int ReportJob::printEnd() { return kOk; }
int ReportJob::previewDisplay(const std::string &, const std::string &, QWidget *) { return kOk; }
int ReportJob::previewDeleteFiles(const std::string &, const std::string &) { return kOk; }
int ReportJob::design(ProjectType, QWidget *, const std::string &, const std::string &) { return kOk; }
int ReportJob::pageCount() const { return m_impl->pages; }
const std::string &ReportJob::lastError() const { return m_impl->error; }
const std::string &ReportJob::lastPdf() const { return m_impl->pdf; }

bool headless() { return std::getenv("BPX_REPORT_PDF") != nullptr; }

} // namespace bpx::report
