// DiagramsStartUp stores ShapeArea's value, DiagramsCount answers it later, and the other two
// functions return constants.
int ShapeArea();

static int started = 0;

void DiagramsStartUp() { started = ShapeArea(); }
int DiagramsCount() { return started; }
int DiagramsHook() { return 3; }
int DiagramsColour() { return 7; }
