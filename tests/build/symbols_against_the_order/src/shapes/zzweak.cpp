// Declared weak by hand: called when the diagrams are linked, skipped when not.
[[gnu::weak]] int DiagramsHook();

int ShapesHook() { return DiagramsHook ? DiagramsHook() : 0; }
