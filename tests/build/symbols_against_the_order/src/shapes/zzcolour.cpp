// A weak default that the diagrams' strong definition replaces wherever both are linked.
[[gnu::weak]] int DiagramsColour() { return 0; }

int ShapeColour() { return DiagramsColour(); }
