/*
 * Describes the audit-log page to the shell: a title marker left for later translation, a factory
 * for ViewLog, a hook that hands it the settings record, and three button actions bound to ViewLog
 * methods.
 */
#include "pagekinds.h"

#include "viewlog.h"

PageKind viewLogPage()
{
    PageKind kind;
    kind.title = QT_TRANSLATE_NOOP("KWD4100", "查看警告信息");
    kind.create = [] { return new ViewLog; };
    kind.setUp = [](QWidget *page, SettingsRecord *settings) { static_cast<ViewLog *>(page)->setSettings(settings); };
    kind.actions = {
        {PageAction::DeleteListed, [](QWidget *page) { static_cast<ViewLog *>(page)->deleteShownEntries(); }},
        {PageAction::ExportListed, [](QWidget *page) { static_cast<ViewLog *>(page)->exportShownEntriesToPdf(); }},
        {PageAction::EmailSettings, [](QWidget *page) { static_cast<ViewLog *>(page)->openEmailSettings(); }},
    };
    return kind;
}
