// The diagrams' start-up, which the product's start-up runs: the persistent classes of every
// diagram and of what a category's store holds registered, and the Booch project's diagram maker
// filled in with the class and object diagram documents. Runs once.
#pragma once

void DiagramsStartUp();
