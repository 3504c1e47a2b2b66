#ifndef Table_h_included  
#define Table_h_included  
// (c) Brenik

// -DVBeg- [Module_Includes] [Table_h] <0000002A.00000000> Retained!
// -DVEnd- [Module_Includes] [Table_h] <0000002A.00000000> 

// -DVBeg- [Module_Declarations_1] [Table_h] <0000002A.00000000> Retained!
// -DVEnd- [Module_Declarations_1] [Table_h] <0000002A.00000000> 

// -DVBeg- [Class_Spec] [Table] <00000001.00000007> 
/******************************************************************************
Table:
******************************************************************************/
template <class V, int N = 4>
class Table 
{
// -DVBeg- [Declarations_1] [Table] <00000001.00000007> Retained!
// -DVEnd- [Declarations_1] [Table] <00000001.00000007> 
public:
  Table();
  Table(int n);
  virtual ~Table();
  V get(int i = 0) const;
  static int count();
  virtual void put(int i, V v = V());
  int size() const;
  template <typename U> U as() const;
private:
  int n_;
public:
  static int made;
// -DVBeg- [Declarations_2] [Table] <00000001.00000007> Retained!
// -DVEnd- [Declarations_2] [Table] <00000001.00000007> 
};

template <class V, int N>
inline int
Table<V, N>::size() const
{
// -DVBeg- [Op_Body] [Table::size] <00000001.0000006D> Retained!
  return n_;
// -DVEnd- [Op_Body] [Table::size] <00000001.0000006D> 
}

template <class V, int N>
template <typename U> inline U
Table<V, N>::as() const
{
// -DVBeg- [Op_Body] [Table::as] <00000001.0000006E> Retained!
  return static_cast<U>(n_);
// -DVEnd- [Op_Body] [Table::as] <00000001.0000006E> 
}

// -DVEnd- [Class_Spec] [Table] <00000001.00000007> 

// -DVBeg- [Module_Declarations_2] [Table_h] <0000002A.00000000> Retained!
// -DVEnd- [Module_Declarations_2] [Table_h] <0000002A.00000000> 

#endif
