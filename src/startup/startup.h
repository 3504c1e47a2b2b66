// The product's start-up: the one place, above every subsystem, that sets up the whole product
// before its application object is made.
//
// Every subsystem's persistent classes are registered and the runtime's start-up then completes
// them, and every hook that a subsystem declares for one built on it is filled in:
//   - the framework's data sources: the project repository's data-source manager;
//   - the framework's console hooks and event printer: the console's;
//   - the Booch project's diagram maker: the diagrams' class and object diagram documents.
// It runs once however often it is called. The program's entry calls it first, and the product's
// application object as it is made, so that whatever makes the application (the program, a tool,
// a test) has the whole product.
#pragma once

void BrenikStartUp();
