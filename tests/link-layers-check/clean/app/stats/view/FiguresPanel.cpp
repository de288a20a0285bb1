// A source of the link check's small tree: never compiled.
