<?xml version="1.0" encoding="UTF-8"?>
<!--
  A ShadowPlan file as a Merrow exchange file: every item becomes a task,
  nested as in the source; deleted items are left out with everything below
  them. Elements go by local name, whatever the file's namespace, and each
  field is taken from an attribute or else from a child element of that
  name. Times count seconds since 1904-01-01 in local time, 0 for none;
  priority 1 is the highest, 0 none.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns="http://www.vantrell.com/ns/merrow-exchange/1"
    xmlns:xcal="urn:ietf:params:xml:ns:xcal"
    xmlns:date="http://exslt.org/dates-and-times"
    exclude-result-prefixes="date">

  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <xsl:if test="not(*[local-name() = 'ShadowPlanFile'])">
      <xsl:message terminate="yes">not a ShadowPlan file</xsl:message>
    </xsl:if>
    <merrow-exchange>
      <outline>
        <xsl:apply-templates
            select="//*[local-name() = 'item'][not(ancestor::*[local-name() = 'item'])]"
            mode="item"/>
      </outline>
    </merrow-exchange>
  </xsl:template>

  <!-- By mode alone: a pattern with a predicate would make libxslt count
       the item's siblings each time. -->
  <xsl:template match="*" mode="item">
    <xsl:variable name="deleted" select="string((@deleted | *[local-name() = 'deleted'])[1])"/>
    <xsl:if test="$deleted != '1' and $deleted != 'yes' and $deleted != 'true'">
      <xsl:variable name="checked"
          select="string((@checked | *[local-name() = 'checked'])[1])"/>
      <xsl:variable name="priority"
          select="number((@priority | *[local-name() = 'priority'])[1])"/>
      <xsl:variable name="note" select="string((@note | *[local-name() = 'note'])[1])"/>
      <task>
        <xsl:if test="$checked = 'yes' or $checked = '1' or $checked = 'true'">
          <xsl:attribute name="done">true</xsl:attribute>
        </xsl:if>
        <xsl:if test="$priority &gt;= 2 and $priority &lt;= 5 and $priority = floor($priority)">
          <xsl:attribute name="importance">
            <xsl:value-of select="format-number((6 - $priority) div 5, '0.000000')"/>
          </xsl:attribute>
        </xsl:if>
        <name>
          <xsl:value-of select="(@title | *[local-name() = 'title'])[1]"/>
        </name>
        <xsl:call-template name="due-date">
          <xsl:with-param name="due"
              select="number((@hhTargetTime | *[local-name() = 'hhTargetTime'])[1])"/>
          <xsl:with-param name="start"
              select="number((@hhStartTime | *[local-name() = 'hhStartTime'])[1])"/>
        </xsl:call-template>
        <xsl:if test="$note != ''">
          <note>
            <xsl:value-of select="$note"/>
          </note>
        </xsl:if>
        <!-- The items whose nearest enclosing item is this one. -->
        <xsl:variable name="self" select="generate-id()"/>
        <xsl:apply-templates
            select=".//*[local-name() = 'item']
                        [generate-id(ancestor::*[local-name() = 'item'][1]) = $self]"
            mode="item"/>
      </task>
    </xsl:if>
  </xsl:template>

  <!-- The due date from seconds since 1904 in local time, and a lead time
       from a start that lies before it. -->
  <xsl:template name="due-date">
    <xsl:param name="due"/>
    <xsl:param name="start"/>
    <xsl:if test="$due &gt; 0">
      <xsl:variable name="date"
          select="substring(date:add('1904-01-01T00:00:00', date:duration(floor($due))), 1, 16)"/>
      <xsl:if test="string-length($date) = 16 and substring($date, 5, 1) = '-'">
        <byDueDate dueDate="{$date}:00">
          <xsl:if test="$start &gt; 0 and $start &lt; $due">
            <xsl:attribute name="leadTime">
              <xsl:value-of select="concat('PT', floor(($due - $start) div 60), 'M')"/>
            </xsl:attribute>
          </xsl:if>
        </byDueDate>
      </xsl:if>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
