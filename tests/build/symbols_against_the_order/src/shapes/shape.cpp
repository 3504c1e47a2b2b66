// ShapeArea answers FoundationBase plus one, with FoundationBase declared by hand here.
int FoundationBase();

int ShapeArea() { return FoundationBase() + 1; }
