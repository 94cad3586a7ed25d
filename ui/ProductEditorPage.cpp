/*
 * Keeps what every page shares: references to the application, editor, binder and flasher, and
 * copies of both callbacks.
 */
#include "ui/ProductEditorPage.h"

ProductEditorPage::ProductEditorPage(const Context& context, QWidget* parent)
    : QWidget(parent),
      app_(context.app),
      editor_(context.editor),
      binder_(context.binder),
      flasher_(context.flasher),
      markChanged_(context.markChanged),
      save_(context.save) {}
