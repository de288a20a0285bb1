// Not compiled: the awaited expressions tools/check-await-temporaries.py must refuse (the line
// after each `fault:` comment) and those it must accept (after `fine:`).
QCoro::Task<void> planted(Page &page, QString name, std::shared_ptr<Host> host)
{
    const PageTexts t(page.language());
    // fault: a text built in the arguments
    co_await page.confirm(t.t(QStringLiteral("runOnProduction")), name);
    // fault: a literal made a QString in the arguments
    co_await page.call(QStringLiteral("screens"), name);
    // fault: a braced list (its members are destroyed twice)
    co_await kit::openDialog(&page, card, kit::ModalOptions{});
    // fault: an empty braced list
    co_await page.call(name, {});
    // fault: a lambda (its captures are destroyed twice)
    co_await page.open([self, host] { return self->editor(host); });
    // fault: a conditional operator's temporary
    co_await page.confirm(host ? host->title : QString(), name);
    // fault: a call made on a temporary
    co_await Channel(page.messenger(), QStringLiteral("links")).invokeMethod(name);
    // fault: a temporary made by a call of arguments
    co_await page.save(toJson(page.entries()));
    // fault: a text literal
    co_await readAccounts(core, id, "/etc/passwd");
    // fine: a named task
    auto task = page.load(name);
    co_await std::move(task);
    // fine: named arguments, getters, numbers and truth values
    const bool yes = co_await page.confirm(name, host->title, 3, !page.busy(), nullptr);
    // fine: a chain of calls of named arguments (hooks, references)
    co_await history(page).clear(name);
    co_await files::openLocalFile()(name, asCode);
    co_await KeyQueue::instance().turn();
    // fine: the awaited operand ends where the unary expression does
    if (!co_await page.mayClose() || !yes) co_return;
}

QCoro::Task<QString> returns(Page &page, std::shared_ptr<Pending> pending, std::map<int, QString>::iterator it)
{
    // fault: a member, which the promise moves from
    if (page.busy()) co_return _title;
    // fault: a pointee that other waiters read
    if (pending->finished) co_return pending->listing;
    // fault: a cache entry through its iterator
    if (it->first) co_return it->second;
    // fault: a member through this
    if (!pending) co_return this->_title;
    // fine: a copy in a local
    auto kept = pending->listing;
    co_return kept;
    // fine: a local's member, a value
    const Reply reply = co_await page.reply();
    co_return reply.text;
}
