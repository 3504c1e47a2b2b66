// (c) Brenik

// -DVBeg- [Module_Includes] [Table_cc] <0000002A.00000000> Retained!
#include "Table.h"
// -DVEnd- [Module_Includes] [Table_cc] <0000002A.00000000> 

// -DVBeg- [Module_Declarations_1] [Table_cc] <0000002A.00000000> Retained!
// -DVEnd- [Module_Declarations_1] [Table_cc] <0000002A.00000000> 

// -DVBeg- [Class_Body] [Table] <00000001.00000007> 
/******************************************************************************
                                     Table
******************************************************************************/

template <class V, int N>
int Table<V, N>::made = 0;

template <class V, int N>
Table<V, N>::Table()
// -DVBeg- [Op_Init] [Table::Table] <00000001.00000067> Retained!
  : n_(N)
// -DVEnd- [Op_Init] [Table::Table] <00000001.00000067> 
{
// -DVBeg- [Op_Body] [Table::Table] <00000001.00000067> Retained!
  ++made;
// -DVEnd- [Op_Body] [Table::Table] <00000001.00000067> 
}

template <class V, int N>
Table<V, N>::Table(int n)
// -DVBeg- [Op_Init] [Table::Table] <00000001.00000068> Retained!
  : n_(n)
// -DVEnd- [Op_Init] [Table::Table] <00000001.00000068> 
{
// -DVBeg- [Op_Body] [Table::Table] <00000001.00000068> Retained!
  made += 1;
// -DVEnd- [Op_Body] [Table::Table] <00000001.00000068> 
}

template <class V, int N>
Table<V, N>::~Table()
{
// -DVBeg- [Op_Body] [Table::~Table] <00000001.00000069> Retained!
  --made;
// -DVEnd- [Op_Body] [Table::~Table] <00000001.00000069> 
}

template <class V, int N>
V
Table<V, N>::get(int i ) const
{
// -DVBeg- [Op_Body] [Table::get] <00000001.0000006A> Retained!
  return V(n_ + i);
// -DVEnd- [Op_Body] [Table::get] <00000001.0000006A> 
}

template <class V, int N>
int
Table<V, N>::count()
{
// -DVBeg- [Op_Body] [Table::count] <00000001.0000006B> Retained!
  return made;
// -DVEnd- [Op_Body] [Table::count] <00000001.0000006B> 
}

template <class V, int N>
void
Table<V, N>::put(int i, V v )
{
// -DVBeg- [Op_Body] [Table::put] <00000001.0000006C> Retained!
  n_ = i + static_cast<int>(v);
// -DVEnd- [Op_Body] [Table::put] <00000001.0000006C> 
}

// -DVEnd- [Class_Body] [Table] <00000001.00000007> 

// -DVBeg- [Module_Declarations_2] [Table_cc] <0000002A.00000000> Retained!
// -DVEnd- [Module_Declarations_2] [Table_cc] <0000002A.00000000> 
